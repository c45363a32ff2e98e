// The import's readers on text read in pieces: whatever the bytes, and
// wherever the pieces end, they read what they read of the whole file held
// at once (the first byte of the input sets the size of the pieces).
#include "core/contacts/contactimport.h"
#include "core/contacts/contacttext.h"
#include "fuzz/fuzzinput.h"

#include <vector>

namespace {

struct Read {
    qel::ReadContacts report;
    std::vector<QStringList> entries;
    // Why the text could not be read, whether found in its head or later:
    // the head is measured in text read, so pieces may find it later, after
    // a reader has given up for a cause of its own.
    QString failure;
    bool failed() const { return !failure.isEmpty() || !report.failure.isEmpty(); }
};

Read readAll(qel::ContactFormat format, qel::ContactText& text)
{
    Read r;
    if (!text.open()) {
        r.failure = text.failure();
        return r;
    }
    r.report = qel::readContacts(format, text, [&r](qel::Entry&& e) {
        r.entries.push_back(e.values());
        return qel::Taken::Added;
    });
    r.failure = text.failure();
    return r;
}

bool same(const qel::ReadContacts& a, const qel::ReadContacts& b)
{
    return a.skipped == b.skipped && a.skippedCount == b.skippedCount && a.cut == b.cut && a.cutCount == b.cutCount
        && a.notImported == b.notImported && a.otherNamesNotImported == b.otherNamesNotImported && a.notes == b.notes
        && a.notesLeftOut == b.notesLeftOut && a.failure == b.failure;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const qsizetype chunk = 1 + data[0] % 16;
    const QByteArray file(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    for (const qel::ContactFormat format : {qel::ContactFormat::Csv, qel::ContactFormat::VCard}) {
        qel::ContactText whole(file, qMax<qsizetype>(file.size(), 1), qMax<qsizetype>(file.size(), 1));
        qel::ContactText pieces(file, chunk, qMax<qsizetype>(file.size(), 1));
        const Read a = readAll(format, whole);
        const Read b = readAll(format, pieces);
        qel::fuzz::require(a.failed() == b.failed(), "the text fails whatever its pieces");
        if (a.failed())
            continue;
        qel::fuzz::require(same(a.report, b.report), "pieces give the same report");
        qel::fuzz::require(a.entries == b.entries, "pieces give the same entries");
    }
    return 0;
}
