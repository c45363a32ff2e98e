// A main window over fake dialogs and help, with a folder for books.
#pragma once

#include "app/app.h"
#include "gui/commands/bookfiles.h"
#include "gui/commands/entryediting.h"
#include "gui/commands/searchbrowse.h"
#include "gui/windows/mainwindow.h"
#include "support/books.h"
#include "support/fakes.h"
#include "support/files.h"
#include "support/mainui.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace qel::test {

class MainFixture : public ::testing::Test {
protected:
    FakeDialogs dialogs;
    FakeHelpViewer help;
    QTemporaryDir dir;
    App app{{&dialogs, &help, QStringLiteral(QEL_PROGRAM_DIR)}};
    MainWindow& w = app.mainWindow();
    MainControls ui{w};

    QString bookPath(const QString& name = QStringLiteral("friends.qel")) const { return dir.filePath(name); }
    void showActive()
    {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // A box the command is expected to show, exclamation and OK.
    static ShownBox notice(const QString& title, const QString& text)
    {
        return {BoxIcon::Exclamation, BoxButtons::Ok, title, text};
    }
    static ShownBox question(const QString& title, const QString& text)
    {
        return {BoxIcon::Question, BoxButtons::YesNo, title, text};
    }
    // A question whose Yes gives something up: No is its default.
    static ShownBox riskyQuestion(const QString& title, const QString& text)
    {
        return {BoxIcon::Question, BoxButtons::YesNoDefaultNo, title, text};
    }
    void chooseFile(const QString& path) { dialogs.files.push_back({FileAnswer::Chosen, path}); }
    QString shell(const QString& sql, const QString& path = {}) const
    {
        return sqliteShell(path.isEmpty() ? bookPath() : path, sql);
    }
    // Opens a book made of these entries, as "Open/Reopen Book" would.
    void openEntries(const std::vector<test::Row>& entries, const QString& sort = QStringLiteral("LastName"))
    {
        makeBook(bookPath(), entries);
        w.bookFiles().OpenBook(bookPath(), sort);
    }
    bool fieldsShown() const
    {
        for (QWidget* f : w.entryFields())
            if (f->isHidden())
                return false;
        return !ui.fldSearchBox->isHidden() && ui.SearchBut->isEnabled();
    }
    bool fieldsHidden() const
    {
        for (QWidget* f : w.entryFields())
            if (!f->isHidden())
                return false;
        return ui.fldSearchBox->isHidden() && !ui.SearchBut->isEnabled();
    }
    bool entryMenusOn() const
    {
        for (QAction* a : w.entryMenus())
            if (!a->isEnabled())
                return false;
        return true;
    }
    bool entryMenusOff() const
    {
        for (QAction* a : w.entryMenus())
            if (a->isEnabled())
                return false;
        return true;
    }
    bool editMenusOn() const { return ui.Menu7->isEnabled() && ui.menu8->isEnabled() && ui.menu9->isEnabled(); }
    bool editMenusOff() const { return !ui.Menu7->isEnabled() && !ui.menu8->isEnabled() && !ui.menu9->isEnabled(); }
};

// The window with contacts files coming in: files written into the test's
// folder, and the rows they became.
class ContactsInFixture : public MainFixture {
protected:
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        writeFile(path, bytes);
        return path;
    }
    QString rows(const QString& book) const
    {
        return shell("SELECT LastName || '|' || City || '|' || Email FROM \"Add\" ORDER BY rowid;", book);
    }
};

}  // namespace qel::test
