// A second real QelAddress that has a book open, as a user's running
// program has: a copy of the program in a folder of its own, whose
// preferences open the book at start-up.
#pragma once

#include "engine/bookengine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QThread>

namespace qel::test {

class ProgramHoldingBook {
public:
    ProgramHoldingBook() = default;
    ~ProgramHoldingBook() { stop(); }
    ProgramHoldingBook(const ProgramHoldingBook&) = delete;
    ProgramHoldingBook& operator=(const ProgramHoldingBook&) = delete;

    // Starts the copy in folder/program (folder is the test's own, and
    // serves as its runtime folder too) and waits for it to open the book;
    // false when it did not.
    bool start(const QString& folder, const QString& book)
    {
        const QString dir = folder + QLatin1String("/program");
        const QString program = dir + QLatin1String("/qeladdress");
        if (!QDir().mkpath(dir) || !QFile::copy(QStringLiteral(QEL_PROGRAM), program))
            return false;
        // Start mode 2: the default book is opened at start-up.
        QFile prefs(dir + QLatin1String("/qel20.pre"));
        if (!prefs.open(QIODevice::WriteOnly))
            return false;
        prefs.write("\"716\",\"N\",\"" + QFile::encodeName(book)
                    + "\",\"ATH++\",\"ATDT\",\"\",\"2\",\"Ann Oak\",\"9600\",\"\",\"\"\r\n");
        prefs.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", folder);
        process_.setProcessEnvironment(env);
        process_.start(program, {});
        if (!process_.waitForStarted(10000))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (!Database::isInUse(book) && clock.elapsed() < 20000)
            QThread::msleep(50);
        return Database::isInUse(book);
    }
    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.kill();
        process_.waitForFinished(10000);
    }

private:
    QProcess process_;
};

}  // namespace qel::test
