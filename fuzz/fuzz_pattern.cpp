// The search's pattern matcher: a pattern, a zero byte, a value. Checks the
// matcher against a regular expression built from the same pattern, and the
// UTF-8 path against the UTF-16 one.
#include "engine/patternmatch.h"
#include "fuzz/fuzzinput.h"

#include <QChar>
#include <QRegularExpression>

#include <optional>
#include <string>

namespace {

// Folds one code point to one code point, so folding never changes how many characters "?" has to
// count.
char32_t fold(char32_t c)
{
    return QChar::toCaseFolded(c);
}

QString folded(const QString& text)
{
    // Goes through UTF-32 so that a surrogate pair is folded as one character.
    std::u32string out;
    for (char32_t c : text.toStdU32String())
        out.push_back(fold(c));
    return QString::fromStdU32String(out);
}

QString codePoint(char32_t c)
{
    // Writing each literal as a hex escape keeps regex signs plain: "." becomes \x{2e} and matches
    // only a dot.
    return QStringLiteral("\\x{%1}").arg(static_cast<uint>(c), 0, 16);
}

// The pattern as a regular expression over case-folded text; nothing where
// the pattern is malformed.
std::optional<QString> toRegex(const QString& pattern)
{
    const std::u32string p = pattern.toStdU32String();
    QString rx;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char32_t c = p[i];
        if (c == '*') {
            rx += QStringLiteral(".*");
        } else if (c == '?') {
            rx += QLatin1Char('.');
        } else if (c == '#') {
            // Not \d, which would also match digits of other scripts under the Unicode option used
            // below.
            rx += QStringLiteral("[0-9]");
        } else if (c == '[') {
            std::size_t j = i + 1;
            bool negated = false;
            // Only a "!" right after the bracket negates; further on it is an ordinary item.
            if (j < p.size() && p[j] == '!') {
                negated = true;
                ++j;
            }
            QString items;
            for (; j < p.size() && p[j] != ']'; ++j) {
                // A hyphen makes a range only with a character on both sides: "[a-c]" is a range,
                // while "[a-]" lists "a" and "-".
                if (j + 2 < p.size() && p[j + 1] == '-' && p[j + 2] != ']') {
                    // The ends are compared after folding, so "[a-Z]" is accepted as a to z and
                    // "[z-A]" is malformed.
                    if (fold(p[j]) > fold(p[j + 2]))
                        return std::nullopt;
                    items += codePoint(fold(p[j])) + QLatin1Char('-') + codePoint(fold(p[j + 2]));
                    j += 2;
                } else {
                    items += codePoint(fold(p[j]));
                }
            }
            // The list ran to the end of the pattern without a closing bracket.
            if (j >= p.size())
                return std::nullopt;
            // An empty list has no direct regex form: "[]" can match nothing, and "[!]" matches
            // any one character.
            if (items.isEmpty())
                rx += negated ? QStringLiteral(".") : QStringLiteral("(?!)");
            else
                rx += (negated ? QStringLiteral("[^") : QStringLiteral("[")) + items + QLatin1Char(']');
            // Leaves i on the closing bracket, which the loop's own step then passes.
            i = j;
        } else {
            rx += codePoint(fold(c));
        }
    }
    return rx;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qel::fuzz::Input input(data, size);
    const QByteArray patternBytes = input.nextBytes();
    const QByteArray valueBytes = input.rest();
    const QString patternText = QString::fromUtf8(patternBytes);
    const QString value = QString::fromUtf8(valueBytes);

    std::optional<qel::Pattern> pattern;
    try {
        pattern.emplace(patternText);
    } catch (const qel::PatternError&) {
    }
    const std::optional<QString> rx = toRegex(patternText);
    qel::fuzz::require(pattern.has_value() == rx.has_value(), "a pattern is refused exactly when it is malformed");
    if (!pattern)
        return 0;

    const bool matched = pattern->matches(value);
    const bool matchedUtf8 = pattern->matchesUtf8(valueBytes.constData(), static_cast<std::size_t>(valueBytes.size()));
    // Invalid bytes became replacement characters in value, so the two forms need not agree there;
    // the UTF-8 matcher has still run on them.
    if (qel::fuzz::isUtf8(valueBytes))
        qel::fuzz::require(matched == matchedUtf8, "UTF-8 and UTF-16 values match alike");

    // The regular expression backtracks over stars; keep its work small.
    if (patternText.count(QLatin1Char('*')) <= 4 && value.size() <= 256) {
        // Anchored because a pattern must cover the whole value; the dot option lets "*" and "?"
        // match line breaks too.
        const QRegularExpression re(QRegularExpression::anchoredPattern(*rx),
                                    QRegularExpression::DotMatchesEverythingOption
                                        | QRegularExpression::UseUnicodePropertiesOption);
        qel::fuzz::require(re.isValid(), "the regular expression of a pattern is valid");
        // toRegex folded the pattern, so the value is folded here as well, while the matcher was
        // given it unfolded.
        qel::fuzz::require(re.match(folded(value)).hasMatch() == matched, "the matcher agrees with the regex");
    }
    return 0;
}
