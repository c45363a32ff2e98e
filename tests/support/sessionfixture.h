// A book session without a window, with a plain form, over a book file in a
// folder of its own that goes when the test ends.
#pragma once

#include "core/book/booksession.h"
#include "support/books.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qel::test {

class SessionFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath("friends.qel");
    BookSession session;
    PlainForm form;

    SessionFixture() { session.setForm(&form); }
    QString shell(const QString& sql) { return sqliteShell(path, sql); }
};

}  // namespace qel::test
