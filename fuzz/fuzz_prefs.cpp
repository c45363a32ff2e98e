// The preferences file: the reader on any bytes, and the writer's round
// trip. Whatever the writer accepts must read back exactly as it was.
#include "core/prefs/settings.h"
#include "engine/codepage.h"
#include "fuzz/fuzzinput.h"

namespace {

void checkRoundTrip(const qel::Settings& settings)
{
    if (qel::unstorableValue(settings))
        return;
    const std::optional<QByteArray> bytes = qel::toCp1252(qel::formatPreferences(settings));
    qel::fuzz::require(bytes.has_value(), "accepted values can be written in the code page");
    const std::optional<qel::Settings> back = qel::parsePreferences(qel::fromCp1252(*bytes));
    qel::fuzz::require(back.has_value(), "a written file reads back");
    qel::fuzz::require(*back == settings, "a written file reads back the same values");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The input as a file of its own.
    const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const std::optional<qel::Settings> read = qel::parsePreferences(qel::fromCp1252(file)))
        checkRoundTrip(*read);

    // The input as eleven values typed into the preferences window.
    qel::fuzz::Input input(data, size);
    qel::Settings typed;
    for (QString& value : typed)
        value = input.nextText();
    checkRoundTrip(typed);
    return 0;
}
