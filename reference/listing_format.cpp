#include "reference/listing_format.h"

#include <algorithm>

namespace zalref {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsWord(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The index just past the bracket that closes the one at `open`, skipping
// strings, template literals and comments; the text's end when it never
// closes.
std::size_t Closing(std::string_view s, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"' || c == '\'' || c == '`') {
            for (++i; i < s.size() && s[i] != c; ++i)
                if (s[i] == '\\') ++i;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            while (i < s.size() && s[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const std::size_t end = s.find("*/", i + 2);
            i = end == std::string_view::npos ? s.size() : end + 1;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0) return i + 1;
        }
    }
    return s.size();
}

// The text with each run of whitespace as one space, trimmed.
std::string Squeezed(std::string_view s) {
    std::string out;
    bool space = false;
    for (const char c : s) {
        if (IsSpace(c)) {
            space = true;
            continue;
        }
        if (space && !out.empty()) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) noexcept {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && IsDigit(a[ei])) ++ei;
            while (ej < b.size() && IsDigit(b[ej])) ++ej;
            std::size_t si = i, sj = j;
            while (si + 1 < ei && a[si] == '0') ++si;
            while (sj + 1 < ej && b[sj] == '0') ++sj;
            const std::string_view na = a.substr(si, ei - si), nb = b.substr(sj, ej - sj);
            if (na.size() != nb.size()) return na.size() < nb.size();
            if (na != nb) return na < nb;
            if (ei - i != ej - j) return ei - i < ej - j;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

void Shorten(std::string& text, std::size_t start) {
    std::size_t chars = 0;
    for (std::size_t at = start; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
        if (chars++ == kShortText) {
            text.resize(at);
            text += "...";
            return;
        }
    }
}

Signature ReadSignature(std::string_view source) {
    Signature signature;
    std::size_t start = 0;
    while (start < source.size() && IsSpace(source[start])) ++start;
    source.remove_prefix(start);
    if (source.starts_with("class") && (source.size() == 5 || !IsWord(source[5]))) {
        signature.isClass = true;
        return signature;
    }
    const std::size_t open = source.find('(');
    const std::size_t arrow = source.find("=>");
    if (arrow != std::string_view::npos && (open == std::string_view::npos || arrow < open)) {
        // x => ...: a single parameter without parentheses.
        std::string_view param = source.substr(0, arrow);
        if (param.starts_with("async") && param.size() > 5 && IsSpace(param[5]))
            param.remove_prefix(5);
        signature.params = Squeezed(param);
        return signature;
    }
    if (open == std::string_view::npos) return signature;
    const std::size_t close = Closing(source, open);
    const std::size_t inner = close > open + 1 ? close - open - 2 : 0;
    signature.params = Squeezed(source.substr(open + 1, inner));
    return signature;
}

bool IsPlainKey(std::string_view name) noexcept {
    if (name.empty()) return false;
    if (IsDigit(name.front())) return std::all_of(name.begin(), name.end(), IsDigit);
    return std::all_of(name.begin(), name.end(), IsWord);
}

std::string WithCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (text[i] == '\n') {
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
            if (i > start) lines.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

}  // namespace zalref
