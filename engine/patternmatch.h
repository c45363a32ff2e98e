// The search's pattern match: '*' any run of characters, '?' any one
// character, '#' one digit, "[list]" one character of the list, "[!list]" one
// character not in it, ranges such as "[a-z]" inside a list. Letters compare
// without regard to case; the whole value must match.
#pragma once

#include <QString>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace qel {

class PatternError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Pattern {
public:
    // Throws PatternError for a malformed pattern (an unclosed bracket, a
    // range whose ends are in the wrong order).
    explicit Pattern(const QString& pattern);
    ~Pattern();
    Pattern(const Pattern&);
    Pattern& operator=(const Pattern&);
    Pattern(Pattern&&) noexcept;
    Pattern& operator=(Pattern&&) noexcept;

    bool matches(const QString& value) const;
    // The same for UTF-8 text as the database hands it over, without making
    // a QString of every value a search looks at.
    bool matchesUtf8(const char* text, std::size_t length) const;

private:
    struct Token;
    bool matchFolded(const char32_t* text, std::size_t length) const;
    // The common shapes "text", "text*" and "*text*" with ASCII text, matched
    // on ASCII values without decoding them: 1 match, 0 no match, -1 the
    // value needs the general match.
    int matchAsciiShape(const char* text, std::size_t length) const;
    void findShape();
    enum class Shape : unsigned char {
        General,
        Exact,
        Prefix,
        Infix
    };
    std::vector<Token> tokens_;
    Shape shape_ = Shape::General;
    std::string needle_;  // folded, for the shapes
};

// One-off match; throws PatternError like Pattern's constructor.
bool matchesPattern(const QString& value, const QString& pattern);

}  // namespace qel
