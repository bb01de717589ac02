/*
 * Turns XML text into a tree of elements and a tree back into text. The reader walks one string by
 * recursive descent, sharing a single position and line counter, and reports the first error as a
 * std::runtime_error that carries the line. Comments, the declaration and the whitespace between
 * tags are dropped, so writing a tree that was read keeps its data but not its layout. Entities
 * are decoded on reading and encoded again on writing, so the tree itself holds plain attribute
 * values.
 */
#pragma once

// A small XML element tree for the template generator: a reader of elements, attributes, comments
// and the declaration (the template source has no text content), and a one-line writer.

#include <cctype>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace template_gen
{

struct Element
{
    std::string name;
    // Kept in insertion order, which is also the order written out. The reader refuses duplicate
    // keys, and set() keeps them unique.
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<std::unique_ptr<Element>> children;
    // Line of the opening tag for elements that were read; it stays 0 for those made by add(), and
    // fail() then leaves out the line prefix.
    int line = 0;

    // The pointer goes into the attribute list, so it holds only until an attribute is added.
    const std::string* find (const std::string& key) const
    {
        for (const auto& a : attributes)
            if (a.first == key)
                return &a.second;
        return nullptr;
    }
    bool has (const std::string& key) const { return find (key) != nullptr; }
    // The fallback stands in for a missing attribute only: one present with an empty value gives
    // the empty string.
    std::string text (const std::string& key, const std::string& fallback = {}) const
    {
        const std::string* v = find (key);
        return v != nullptr ? *v : fallback;
    }
    // An existing attribute keeps its place in the order; a new key goes to the end.
    void set (const std::string& key, const std::string& value)
    {
        for (auto& a : attributes)
            if (a.first == key)
            {
                a.second = value;
                return;
            }
        attributes.emplace_back (key, value);
    }
    // The element owns the child. The returned pointer survives later add() calls, because a
    // growing vector moves the unique_ptrs and not the elements they hold.
    Element* add (const std::string& childName)
    {
        children.push_back (std::make_unique<Element>());
        children.back()->name = childName;
        return children.back().get();
    }
};

[[noreturn]] inline void fail (const std::string& message, int line = 0)
{
    throw std::runtime_error (line > 0 ? "line " + std::to_string (line) + ": " + message : message);
}

// Reads elements, attributes, comments and the declaration; text content is not used by the source.
class Parser
{
public:
    explicit Parser (std::string t) : s (std::move (t)) {}

    // Good for one call per Parser, since the position is left at the end of the text. Comments
    // and whitespace may follow the root, but a second root element is an error.
    std::unique_ptr<Element> parse_document()
    {
        skip_misc();
        auto root = parse_element();
        skip_misc();
        if (p != s.size())
            fail ("text after the root element", line);
        return root;
    }

private:
    std::string s;
    // Never passes s.size(), as advance() stops there; starts() relies on this because compare()
    // throws for a position beyond the end.
    size_t p = 0;
    int line = 1;

    bool starts (const char* t) const { return s.compare (p, std::char_traits<char>::length (t), t) == 0; }
    // All movement goes through here, so that newlines inside comments and attribute values are
    // counted too.
    void advance (size_t n)
    {
        for (size_t i = 0; i < n && p < s.size(); ++i, ++p)
            if (s[p] == '\n')
                ++line;
    }
    void skip_space()
    {
        while (p < s.size() && (s[p] == ' ' || s[p] == '\t' || s[p] == '\r' || s[p] == '\n'))
            advance (1);
    }
    void skip_until (const char* end)
    {
        const size_t e = s.find (end, p);
        if (e == std::string::npos)
            fail (std::string ("missing ") + end, line);
        // Steps past the end mark as well: for "<!--a-->" at position 0 the mark is found at 5,
        // and 5 + 3 - 0 = 8 characters are skipped.
        advance (e + std::char_traits<char>::length (end) - p);
    }
    // Loops because comments and whitespace may alternate. A DOCTYPE is not skipped; it ends in
    // "name expected" at its '!'.
    void skip_misc()
    {
        for (;;)
        {
            skip_space();
            if (starts ("<?"))
                skip_until ("?>");
            else if (starts ("<!--"))
                skip_until ("-->");
            else
                return;
        }
    }
    std::string parse_name()
    {
        const size_t b = p;
        while (p < s.size() && (std::isalnum ((unsigned char) s[p]) || s[p] == '_' || s[p] == '-' || s[p] == ':' || s[p] == '.'))
            advance (1);
        if (p == b)
            fail ("name expected", line);
        return s.substr (b, p - b);
    }
    // Decodes in one pass, so "&amp;lt;" becomes "&lt;" and not "<". Only the five named entities
    // are known; numeric references such as "&#10;" fail.
    static std::string unescape (const std::string& v, int line)
    {
        std::string out;
        for (size_t i = 0; i < v.size(); ++i)
        {
            if (v[i] != '&')
            {
                out += v[i];
                continue;
            }
            const size_t e = v.find (';', i);
            if (e == std::string::npos)
                fail ("bad entity", line);
            const std::string entity = v.substr (i + 1, e - i - 1);
            if (entity == "amp") out += '&';
            else if (entity == "lt") out += '<';
            else if (entity == "gt") out += '>';
            else if (entity == "quot") out += '"';
            else if (entity == "apos") out += '\'';
            else fail ("unknown entity &" + entity + ";", line);
            // Lands on the ';', which the loop's ++i then passes: in "a&lt;b" i goes from 1 to 4,
            // and 'b' is read next.
            i = e;
        }
        return out;
    }
    std::unique_ptr<Element> parse_element()
    {
        if (! starts ("<"))
            fail ("element expected", line);
        advance (1);
        auto e = std::make_unique<Element>();
        e->line = line;
        e->name = parse_name();
        for (;;)
        {
            skip_space();
            if (starts ("/>"))
            {
                advance (2);
                return e;
            }
            if (starts (">"))
            {
                advance (1);
                break;
            }
            const std::string key = parse_name();
            skip_space();
            if (! starts ("="))
                fail ("'=' expected after " + key, line);
            advance (1);
            skip_space();
            if (p >= s.size() || (s[p] != '"' && s[p] != '\''))
                fail ("quoted value expected for " + key, line);
            const char q = s[p];
            advance (1);
            const size_t b = p;
            while (p < s.size() && s[p] != q)
                advance (1);
            if (p >= s.size())
                fail ("unterminated value of " + key, line);
            // Checked before storing, since find() would only ever see the first of two equal
            // keys.
            if (e->has (key))
                fail ("attribute " + key + " given twice", line);
            e->attributes.emplace_back (key, unescape (s.substr (b, p - b), line));
            advance (1);
        }
        for (;;)
        {
            skip_misc();
            // Must be tested before the recursion below, because a closing tag also begins with
            // '<'.
            if (starts ("</"))
            {
                advance (2);
                const std::string closing = parse_name();
                if (closing != e->name)
                    fail ("</" + closing + "> closes <" + e->name + ">", line);
                skip_space();
                if (! starts (">"))
                    fail ("'>' expected", line);
                advance (1);
                return e;
            }
            // Reports the opening tag's line, as the current one is just the end of the text. It
            // also guards the s[p] read that follows.
            if (p >= s.size())
                fail ("unclosed element " + e->name, e->line);
            if (s[p] != '<')
                fail ("text content is not used in the template source", line);
            e->children.push_back (parse_element());
        }
    }
};

// Apostrophes can stay as they are, because write_element() puts values in double quotes.
inline std::string escape (const std::string& v)
{
    std::string out;
    for (char c : v)
    {
        switch (c)
        {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c; break;
        }
    }
    return out;
}

// Appends to `out` without clearing it, depth first, on one line. Names are written unescaped;
// only attribute values go through escape().
inline void write_element (const Element& e, std::string& out)
{
    out += '<';
    out += e.name;
    for (const auto& a : e.attributes)
        out += ' ' + a.first + "=\"" + escape (a.second) + '"';
    if (e.children.empty())
    {
        out += "/>";
        return;
    }
    out += '>';
    for (const auto& c : e.children)
        write_element (*c, out);
    out += "</" + e.name + '>';
}
} // namespace template_gen
