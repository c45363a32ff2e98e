// A main window over fake dialogs and help whose program directory is a
// temporary folder: its windows/ folder holds stand-ins for the programs that
// the commands start.
#pragma once

#include "app/app.h"
#include "gui/commands/bookfiles.h"
#include "gui/commands/copyandlaunch.h"
#include "gui/windows/mainwindow.h"
#include "support/books.h"
#include "support/fakes.h"
#include "support/mainui.h"
#include "support/qtprint.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace qel::test {

class ExportFixture : public ::testing::Test {
protected:
    ExportFixture() : ExportFixture(nullptr) { }
    // boxes: the message boxes to show instead of the recording double.
    explicit ExportFixture(Dialogs* boxes) : app{{boxes ? boxes : &dialogs, &help, programDir.path()}} { }

    QTemporaryDir programDir;
    QTemporaryDir dir;
    FakeDialogs dialogs;
    FakeHelpViewer help;
    App app;
    MainWindow& w = app.mainWindow();
    MainControls ui{w};
    CopyAndLaunch& commands = *w.findChild<CopyAndLaunch*>();

    void SetUp() override
    {
        ASSERT_TRUE(programDir.isValid());
        ASSERT_TRUE(QDir(programDir.path()).mkdir(QStringLiteral("windows")));
    }

    QString bookPath() const { return dir.filePath(QStringLiteral("friends.qel")); }
    void openEntries(const std::vector<test::Row>& entries, const QString& sort = QStringLiteral("LastName"))
    {
        makeBook(bookPath(), entries);
        w.bookFiles().OpenBook(bookPath(), sort);
    }
    QString shell(const QString& sql) const { return sqliteShell(bookPath(), sql); }

    // An executable script at path with this body after its first line.
    static void writeScript(const QString& path, const QByteArray& body)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A program in windows/ that writes its arguments, one a line in
    // brackets, to the file "record" beside it.
    void recordingProgram(const QString& name, const QString& record)
    {
        writeScript(windowsPath(name), recorder(record));
    }
    QByteArray recorder(const QString& record) const
    {
        const QByteArray out = QFile::encodeName(dir.filePath(record));
        return "{ echo \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > '" + out
            + ".part'\n"
              "mv '"
            + out + ".part' '" + out + "'\n";
    }
    QString windowsPath(const QString& name) const { return programDir.filePath(QStringLiteral("windows/") + name); }
    // What a recording program wrote, once it has run; empty if it never ran.
    QString recorded(const QString& record, int waitMs = 10000) const
    {
        const QString path = dir.filePath(record);
        (void)QTest::qWaitFor([&] { return QFile::exists(path); }, waitMs);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll());
    }

    static QString clipboardText() { return QGuiApplication::clipboard()->text(); }
    static ShownBox notice(const QString& title, const QString& text)
    {
        return {BoxIcon::Exclamation, BoxButtons::Ok, title, text};
    }
    static ShownBox stopBox(const QString& title, const QString& text)
    {
        return {BoxIcon::Stop, BoxButtons::Ok, title, text};
    }
};

}  // namespace qel::test
