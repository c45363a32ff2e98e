#include "engine/patternmatch.h"

#include <QChar>

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <utility>

namespace qel {

namespace {

// Simple (one-to-one) case folding; ASCII, by far the most common case in an
// address book, without a table lookup.
inline char32_t fold(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    return QChar::toCaseFolded(c);
}

constexpr char32_t kReplacement = 0xFFFD;

// Decodes UTF-8 into folded code points. Ill-formed bytes become U+FFFD one
// byte at a time, so text written by other programs never stops a search.
void foldUtf8(const unsigned char* s, std::size_t n, std::vector<char32_t>& out)
{
    out.clear();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            out.push_back(fold(b));
            ++i;
            continue;
        }
        int extra = 0;
        char32_t c = 0;
        char32_t min = 0;
        if ((b & 0xE0) == 0xC0) {
            extra = 1;
            c = b & 0x1F;
            min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            c = b & 0x0F;
            min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            c = b & 0x07;
            min = 0x10000;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        bool ok = i + static_cast<std::size_t>(extra) < n;  // all continuation bytes present
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char cb = s[i + k];
            if ((cb & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (cb & 0x3F);
        }
        if (!ok || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        out.push_back(fold(c));
        i += 1 + extra;
    }
}

void foldUtf16(const QString& s, std::vector<char32_t>& out)
{
    out.clear();
    const QChar* p = s.constData();
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(p[i + 1].unicode())) {
            out.push_back(fold(QChar::surrogateToUcs4(u, p[i + 1].unicode())));
            ++i;
        } else if (QChar::isSurrogate(u)) {
            out.push_back(kReplacement);
        } else {
            out.push_back(fold(u));
        }
    }
}

// One buffer per thread for the folded value: a search looks at every row of
// the book, and an allocation per row would cost more than the match.
std::vector<char32_t>& scratch()
{
    thread_local std::vector<char32_t> buffer;
    return buffer;
}

}  // namespace

struct Pattern::Token {
    enum Kind : unsigned char {
        Literal,
        AnyOne,
        Digit,
        Star,
        List
    };
    Kind kind = Literal;
    bool negated = false;  // List: "[!...]"
    char32_t ch = 0;  // Literal, folded
    std::vector<std::pair<char32_t, char32_t>> ranges;  // List, folded, inclusive

    bool matchesOne(char32_t c) const
    {
        switch (kind) {
        case Literal: return c == ch;
        case AnyOne: return true;
        case Digit: return c >= '0' && c <= '9';
        case List: {
            bool in = false;
            for (const auto& r : ranges) {
                if (c >= r.first && c <= r.second) {
                    in = true;
                    break;
                }
            }
            return in != negated;
        }
        case Star: break;
        }
        return false;
    }
};

Pattern::Pattern(const QString& pattern)
{
    const std::u32string p = pattern.toStdU32String();
    const std::size_t n = p.size();
    std::size_t i = 0;
    while (i < n) {
        const char32_t c = p[i];
        Token t;
        if (c == '*') {
            ++i;
            // A run of stars means the same as one.
            if (!tokens_.empty() && tokens_.back().kind == Token::Star)
                continue;
            t.kind = Token::Star;
        } else if (c == '?') {
            t.kind = Token::AnyOne;
            ++i;
        } else if (c == '#') {
            t.kind = Token::Digit;
            ++i;
        } else if (c == '[') {
            // Inside a list every character stands for itself ("[*]" is a
            // star) except a leading '!', a '-' between two characters and
            // the closing ']'. An empty list matches no character.
            t.kind = Token::List;
            std::size_t j = i + 1;
            if (j < n && p[j] == '!') {
                t.negated = true;
                ++j;
            }
            while (j < n && p[j] != ']') {
                const char32_t lo = fold(p[j]);
                if (j + 2 < n && p[j + 1] == '-' && p[j + 2] != ']') {
                    const char32_t hi = fold(p[j + 2]);
                    if (lo > hi)
                        throw PatternError(
                            "The search pattern has a range whose first character comes after its last.");
                    t.ranges.emplace_back(lo, hi);
                    j += 3;
                } else {
                    t.ranges.emplace_back(lo, lo);
                    ++j;
                }
            }
            if (j >= n)
                throw PatternError("The search pattern has a '[' without a closing ']'.");
            i = j + 1;
        } else {
            t.kind = Token::Literal;
            t.ch = fold(c);
            ++i;
        }
        tokens_.push_back(std::move(t));
    }
    findShape();
}

void Pattern::findShape()
{
    const std::size_t n = tokens_.size();
    const bool leadingStar = n > 0 && tokens_.front().kind == Token::Star;
    const bool trailingStar = n > 1 && tokens_.back().kind == Token::Star;
    const std::size_t first = leadingStar ? 1 : 0;
    const std::size_t last = trailingStar ? n - 1 : n;
    if (first >= last)
        return;
    std::string needle;
    for (std::size_t i = first; i < last; ++i) {
        if (tokens_[i].kind != Token::Literal || tokens_[i].ch >= 0x80)
            return;
        needle += static_cast<char>(tokens_[i].ch);
    }
    if (leadingStar && !trailingStar)
        return;
    shape_ = leadingStar ? Shape::Infix : trailingStar ? Shape::Prefix : Shape::Exact;
    needle_ = std::move(needle);
}

int Pattern::matchAsciiShape(const char* text, std::size_t length) const
{
    const auto lower = [](unsigned char b) { return (b >= 'A' && b <= 'Z') ? char(b + ('a' - 'A')) : char(b); };
    const std::size_t m = needle_.size();
    // A character beyond ASCII may fold to an ASCII letter (the Kelvin sign
    // to k): wherever one could take part, the general match decides.
    if (shape_ != Shape::Infix) {
        const std::size_t k = std::min(m, length);
        for (std::size_t i = 0; i < k; ++i) {
            const auto b = static_cast<unsigned char>(text[i]);
            if (b >= 0x80)
                return -1;
            if (lower(b) != needle_[i])
                return 0;
        }
        if (length < m)
            return 0;
        if (shape_ == Shape::Prefix)
            return 1;
        if (length == m)
            return 1;
        return static_cast<unsigned char>(text[m]) >= 0x80 ? -1 : 0;
    }
    // Candidates start where the first two letters do, in either case:
    // found eight starts at a time, as the bytes equal to them once the bit
    // that tells a letter's case is set in both (which for a character other
    // than a letter lets a few others through, for the check to turn away).
    // The same pass notes any byte beyond ASCII.
    const std::size_t candidates = length >= m ? length - m + 1 : 0;  // the starts that leave room
    const auto matchAt = [&](std::size_t i) {
        if (i >= candidates)
            return false;
        std::size_t j = 0;
        while (j < m && lower(static_cast<unsigned char>(text[i + j])) == needle_[j])
            ++j;
        return j == m;
    };
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    constexpr std::uint64_t kCaseBits = kOnes * 0x20;
    const auto load = [&](std::size_t i) {
        std::uint64_t w;
        std::memcpy(&w, text + i, sizeof w);
        return w;
    };
    // The high bit of each byte of x that is zero; it may also be set above
    // a zero byte, which only brings a start to check.
    const auto zeroBytes = [](std::uint64_t x) { return (x - kOnes) & ~x & kHighs; };
    const std::uint64_t first = kOnes * static_cast<unsigned char>(needle_[0] | 0x20);
    const std::uint64_t second = m > 1 ? kOnes * static_cast<unsigned char>(needle_[1] | 0x20) : 0;
    std::uint64_t high = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen starts at a time, the same way, in a value long enough that
    // the second letters of sixteen starts lie inside it; the last sixteen
    // end where the value does, less the starts already looked at.
    if (length >= 17) {
        const __m128i caseBits = _mm_set1_epi8(0x20);
        const __m128i firsts = _mm_set1_epi8(static_cast<char>(needle_[0] | 0x20));
        const __m128i seconds = _mm_set1_epi8(static_cast<char>(m > 1 ? needle_[1] | 0x20 : 0));
        __m128i highs = _mm_setzero_si128();
        const auto startsAt = [&](std::size_t at) {
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
            highs = _mm_or_si128(highs, w);
            __m128i hits = _mm_cmpeq_epi8(_mm_or_si128(w, caseBits), firsts);
            if (m > 1) {
                const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + 1));
                highs = _mm_or_si128(highs, next);
                hits = _mm_and_si128(hits, _mm_cmpeq_epi8(_mm_or_si128(next, caseBits), seconds));
            }
            return static_cast<unsigned>(_mm_movemask_epi8(hits));
        };
        const auto found = [&](std::size_t at, unsigned starts) {
            for (; starts != 0; starts &= starts - 1)
                if (matchAt(at + static_cast<std::size_t>(__builtin_ctz(starts))))
                    return true;
            return false;
        };
        const std::size_t last = length - (m > 1 ? 17 : 16);
        for (; i < last; i += 16) {
            const unsigned starts = startsAt(i);
            if (i < candidates && found(i, starts))
                return 1;
        }
        // The last sixteen: the starts not yet looked at.
        if (found(last, startsAt(last) & (~0u << (i - last))))
            return 1;
        return _mm_movemask_epi8(highs) == 0 ? 0 : -1;
    }
#endif
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The lowest flagged byte comes first in the text.
    const auto firstMatch = [&](std::size_t at, std::uint64_t starts) {
        for (; starts != 0; starts &= starts - 1)
            if (matchAt(at + static_cast<std::size_t>(__builtin_ctzll(starts)) / 8))
                return true;
        return false;
    };
    for (; i + 9 <= length; i += 8) {
        const std::uint64_t w = load(i);
        high |= w;
        if (i >= candidates)
            continue;
        std::uint64_t starts = zeroBytes((w | kCaseBits) ^ first);
        if (starts != 0 && m > 1)
            starts &= zeroBytes((load(i + 1) | kCaseBits) ^ second);
        if (firstMatch(i, starts))
            return 1;
    }
    if (i < length && length >= 8) {
        // The last eight bytes, less those the loop has seen. In this word
        // the second letter of a start is the next byte; the last byte has
        // none, but no start that leaves room for the text is there.
        const std::size_t at = length - 8;
        const std::uint64_t w = load(at);
        high |= w;
        std::uint64_t starts = zeroBytes((w | kCaseBits) ^ first) & (~std::uint64_t(0) << (8 * (i - at)));
        if (starts != 0 && m > 1)
            starts &= zeroBytes(((w >> 8) | kCaseBits) ^ second);
        if (firstMatch(at, starts))
            return 1;
        i = length;
    }
#endif
    for (; i < length; ++i) {
        high |= static_cast<unsigned char>(text[i]);
        if (matchAt(i))
            return 1;
    }
    return (high & kHighs) == 0 ? 0 : -1;
}

Pattern::~Pattern() = default;
Pattern::Pattern(const Pattern&) = default;
Pattern& Pattern::operator=(const Pattern&) = default;
Pattern::Pattern(Pattern&&) noexcept = default;
Pattern& Pattern::operator=(Pattern&&) noexcept = default;

// Greedy match that remembers only the last star: on a mismatch the star
// takes one more character and matching resumes after it. Every other token
// consumes exactly one character, so this finds a match whenever one exists,
// in at most (value length x pattern length) steps and without recursion.
bool Pattern::matchFolded(const char32_t* text, std::size_t length) const
{
    const std::size_t count = tokens_.size();
    std::size_t t = 0;
    std::size_t i = 0;
    std::size_t starToken = count;  // none yet
    std::size_t starText = 0;
    while (i < length) {
        if (t < count && tokens_[t].kind == Token::Star) {
            starToken = t++;
            starText = i;
        } else if (t < count && tokens_[t].matchesOne(text[i])) {
            ++t;
            ++i;
        } else if (starToken != count) {
            t = starToken + 1;
            i = ++starText;
        } else {
            return false;
        }
    }
    while (t < count && tokens_[t].kind == Token::Star)
        ++t;
    return t == count;
}

bool Pattern::matches(const QString& value) const
{
    std::vector<char32_t>& buffer = scratch();
    foldUtf16(value, buffer);
    return matchFolded(buffer.data(), buffer.size());
}

bool Pattern::matchesUtf8(const char* text, std::size_t length) const
{
    if (shape_ != Shape::General) {
        const int shaped = matchAsciiShape(text, length);
        if (shaped >= 0)
            return shaped == 1;
    }
    // Most patterns begin with a letter that most values do not: say no
    // before decoding the value.
    const auto first = static_cast<unsigned char>(length > 0 ? text[0] : 0);
    if (length > 0 && first < 0x80 && !tokens_.empty() && tokens_.front().kind == Token::Literal
        && fold(first) != tokens_.front().ch)
        return false;
    std::vector<char32_t>& buffer = scratch();
    foldUtf8(reinterpret_cast<const unsigned char*>(text), length, buffer);
    return matchFolded(buffer.data(), buffer.size());
}

bool matchesPattern(const QString& value, const QString& pattern)
{
    return Pattern(pattern).matches(value);
}

}  // namespace qel
