/*
 * Turns the save record into JSON text and reads such text back without trusting its shape.
 * Writing goes through nlohmann::json, while reading uses a hand-written parser that moves one
 * cursor over the text and collects the known members in a map. Only when the whole text has
 * parsed are those members checked for type and range and copied into the record, so a syntax
 * error anywhere leaves the record untouched. Members that fail their check are named in a list,
 * which decides between Ok and Partial.
 */
#include "game/state/SaveData.h"

#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <string_view>

namespace talvo {
namespace {

// Our own files are a few hundred bytes; anything this large is not one.
constexpr size_t kMaxSaveBytes = 1 << 20;

// What a member's value turned out to be. Numbers keep their text, so a
// number of any size is only out of range, never a broken file.
struct Scalar {
    // Other is the default on purpose: a value that is skipped rather than read keeps it and later
    // fails both readInt and readBool.
    enum Kind { Bool, Integer, OtherNumber, Other } kind = Other;
    bool b = false;
    std::string_view digits;  // Integer: optional '-' and the digits
};
struct Value {
    bool isArray = false;
    Scalar scalar;
    std::vector<Scalar> items;
};

// A strict JSON reader for the save file: the whole text must be one object
// with nothing but whitespace after it. Members we do not know are checked
// and skipped without building anything, however deep they nest.
class Reader {
public:
    // The reader holds pointers into the caller's text, and the digits it hands out do too, so the
    // text must outlive the reader and the collected values.
    explicit Reader(std::string_view t) : p_(t.data()), end_(t.data() + t.size()) {}

    bool object(std::map<std::string, Value, std::less<>>& members, std::string_view (&known)[13]) {
        // A UTF-8 byte order mark is accepted only at the very start; between tokens the same
        // bytes are a syntax error.
        if (end_ - p_ >= 3 && std::string_view(p_, 3) == "\xEF\xBB\xBF") p_ += 3;
        ws();
        if (!eat('{')) return false;
        ws();
        // An empty object is valid here; readJson then reports all thirteen members as missing and
        // returns Partial.
        if (!eat('}')) {
            for (;;) {
                ws();
                std::string key;
                if (!string(&key)) return false;
                ws();
                if (!eat(':')) return false;
                ws();
                bool ours = false;
                for (auto k : known) ours = ours || k == key;
                if (ours) {
                    Value v;
                    if (!memberValue(v)) return false;
                    members[key] = std::move(v);  // the last of a repeated name wins
                } else if (!skipValue()) {
                    return false;
                }
                ws();
                // A comma leads back to string(), which demands another key, so a trailing comma
                // as in {"gold":1,} fails the read.
                if (eat(',')) continue;
                if (eat('}')) break;
                return false;
            }
        }
        ws();
        return p_ == end_;
    }

private:
    void ws() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }
    bool eat(char c) {
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }
    bool word(std::string_view w) {
        // The length is checked before the view is built, so it cannot reach past the end. The
        // cursor moves only on a full match.
        if (size_t(end_ - p_) < w.size() || std::string_view(p_, w.size()) != w) return false;
        p_ += w.size();
        return true;
    }
    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    bool hex4(unsigned& out) {
        if (end_ - p_ < 4) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            int h = hex(p_[i]);
            if (h < 0) return false;
            out = out * 16 + unsigned(h);
        }
        p_ += 4;
        return true;
    }
    // Encodes one code point as one to four bytes. For example 0x20AC takes the three-byte branch:
    // 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC.
    static void utf8(unsigned cp, std::string& out) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    // One UTF-8 sequence of two or more bytes, well formed.
    bool multibyte() {
        auto u = [](char c) { return unsigned(static_cast<unsigned char>(c)); };
        unsigned c = u(*p_);
        // n is the number of continuation bytes. C0 and C1 could only start overlong forms, and F5
        // and above lie past U+10FFFF, so they get -1 like a stray continuation byte.
        int n = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : -1;
        if (n < 0 || end_ - p_ <= n) return false;
        unsigned c1 = u(p_[1]);
        unsigned lo = 0x80, hi = 0xBF;
        // The second byte has a narrower range after some lead bytes: E0 and F0 need a higher
        // minimum to exclude overlong forms, and F4 a lower maximum to stay within U+10FFFF.
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;  // no surrogates
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
        if (c1 < lo || c1 > hi) return false;
        for (int i = 2; i <= n; ++i)
            if ((u(p_[i]) & 0xC0) != 0x80) return false;
        p_ += n + 1;
        return true;
    }
    // A string; decoded into `out` when given.
    bool string(std::string* out) {
        if (!eat('"')) return false;
        for (;;) {
            if (p_ >= end_) return false;
            unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            // JSON requires control characters inside strings to be escaped, so a raw line break
            // or tab fails the read.
            if (c < 0x20) return false;
            if (c >= 0x80) {
                const char* from = p_;
                if (!multibyte()) return false;
                if (out) out->append(from, p_);
                continue;
            }
            ++p_;
            if (c != '\\') {
                if (out) *out += char(c);
                continue;
            }
            if (p_ >= end_) return false;
            char e = *p_++;
            unsigned cp = 0;
            switch (e) {
                case '"': cp = '"'; break;
                case '\\': cp = '\\'; break;
                case '/': cp = '/'; break;
                case 'b': cp = '\b'; break;
                case 'f': cp = '\f'; break;
                case 'n': cp = '\n'; break;
                case 'r': cp = '\r'; break;
                case 't': cp = '\t'; break;
                case 'u': {
                    if (!hex4(cp)) return false;
                    // A low surrogate may only follow a high one, so meeting it first is an error.
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        unsigned low = 0;
                        if (!word("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    break;
                }
                default: return false;
            }
            if (out) utf8(cp, *out);
        }
    }
    bool digits() {
        const char* from = p_;
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        return p_ > from;
    }
    bool number(Scalar& s) {
        const char* from = p_;
        eat('-');
        // After a leading zero no further digits are taken. In 012 the cursor stops at the 1,
        // which is no separator, so the caller rejects the text.
        if (eat('0')) {
        } else if (p_ < end_ && *p_ >= '1' && *p_ <= '9') {
            digits();
        } else {
            return false;
        }
        // A fraction or exponent makes the number OtherNumber even if its value is whole: 5.0 and
        // 5e0 are valid JSON, but readInt refuses them.
        bool whole = true;
        if (eat('.')) {
            whole = false;
            if (!digits()) return false;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            whole = false;
            if (!eat('+')) eat('-');
            if (!digits()) return false;
        }
        s.kind = whole ? Scalar::Integer : Scalar::OtherNumber;
        s.digits = std::string_view(from, size_t(p_ - from));
        return true;
    }
    bool scalar(Scalar& s) {
        if (p_ >= end_) return false;
        switch (*p_) {
            // The kind is set before the word is verified; that is harmless because a false return
            // abandons the whole read.
            case 't': s.kind = Scalar::Bool, s.b = true; return word("true");
            case 'f': s.kind = Scalar::Bool, s.b = false; return word("false");
            case 'n': s.kind = Scalar::Other; return word("null");
            case '"': s.kind = Scalar::Other; return string(nullptr);
            default: return number(s);
        }
    }
    // Any value, checked and dropped; containers are tracked on a stack
    // rather than by recursion.
    bool skipValue() {
        // Holds the opening character of each container still unclosed. For [1,{"a":[]}] it grows
        // to '[' and '{'; the empty list is never pushed, then '}' and ']' pop the two and the
        // emptied stack ends the value.
        std::vector<char> open;
        for (;;) {
            ws();
            if (p_ >= end_) return false;
            bool closedNow = false;
            if (*p_ == '{' || *p_ == '[') {
                char c = *p_++;
                ws();
                // An empty container is already a complete value, so it skips the scalar step and
                // goes straight to the closing loop.
                if (eat(c == '{' ? '}' : ']')) {
                    closedNow = true;
                } else {
                    open.push_back(c);
                    // Inside an object the key and colon are consumed here and after each comma,
                    // so the outer loop always starts at a value.
                    if (c == '{' && !key()) return false;
                    continue;
                }
            }
            Scalar s;
            if (!closedNow && !scalar(s)) return false;
            // After a value: close what ends here, or go on to the next entry.
            for (;;) {
                if (open.empty()) return true;
                ws();
                char top = open.back();
                if (eat(',')) {
                    if (top == '{' && !key()) return false;
                    break;
                }
                if (eat(top == '{' ? '}' : ']')) {
                    open.pop_back();
                    continue;
                }
                return false;
            }
        }
    }
    bool key() {
        ws();
        if (!string(nullptr)) return false;
        ws();
        return eat(':');
    }
    // Our members hold a scalar or a flat list; anything deeper is checked,
    // skipped and counted as a value of the wrong kind.
    bool memberValue(Value& v) {
        // v keeps its defaults, not an array and of kind Other, so an object passes the syntax
        // check but fails the member's type check later.
        if (p_ < end_ && *p_ == '{') return skipValue();
        if (!eat('[')) return scalar(v.scalar);
        v.isArray = true;
        ws();
        if (eat(']')) return true;
        for (;;) {
            ws();
            Scalar s;
            if (p_ < end_ && (*p_ == '[' || *p_ == '{')) {
                if (!skipValue()) return false;
            } else if (!scalar(s)) {
                return false;
            }
            // A nested container is stored as an Other entry to hold its place: in [1,[2],3] the 3
            // stays at index 2, and only entry 1 is refused.
            v.items.push_back(s);
            ws();
            if (eat(',')) continue;
            return eat(']');
        }
    }

    const char* p_;
    const char* end_;
};

// A whole number in lo..hi, whatever the length of its text.
bool readInt(const Scalar& s, int lo, int hi, int& out) {
    if (s.kind != Scalar::Integer) return false;
    std::string_view d = s.digits;
    bool negative = !d.empty() && d[0] == '-';
    if (negative) d.remove_prefix(1);
    // At most 11 digits remain, and 99999999999 fits easily in int64_t, so the loop below cannot
    // overflow. number() admits no leading zeros, so a long text really is a large value.
    if (d.size() > 11) return false;  // beyond any int
    int64_t n = 0;
    for (char c : d) n = n * 10 + (c - '0');
    if (negative) n = -n;
    // The range is tested before narrowing to int, and out is written only on success, which is
    // what lets callers pass the live field.
    if (n < lo || n > hi) return false;
    out = int(n);
    return true;
}

bool readBool(const Scalar& s, bool& out) {
    if (s.kind != Scalar::Bool) return false;
    out = s.b;
    return true;
}

}  // namespace

size_t maxSaveBytes() { return kMaxSaveBytes; }

std::string toJson(const SaveData& d) {
    // ordered_json keeps insertion order, whereas the plain json type would sort the members by
    // name.
    nlohmann::ordered_json j;
    j["firstPlayer"] = d.firstPlayer;
    j["itemSelect"] = d.itemSelect;
    j["skillSelect"] = d.skillSelect;
    j["bGMvalue"] = d.bGMvalue;
    j["sfxValue"] = d.sfxValue;
    j["arrow"] = d.arrow;
    j["symmetry"] = d.symmetry;
    // Created as an array explicitly so that an empty list is written as [] and not as null.
    j["skillLv"] = nlohmann::ordered_json::array();
    for (int v : d.skillLv) j["skillLv"].push_back(v);
    j["itemBuy"] = nlohmann::ordered_json::array();
    for (bool v : d.itemBuy) j["itemBuy"].push_back(v);
    j["bestScore"] = d.bestScore;
    j["emblemLv"] = d.emblemLv;
    j["gold"] = d.gold;
    j["goldPlusAd"] = d.goldPlusAd;
    return j.dump();
}

SaveRead readJson(const std::string& text, SaveData& into, std::vector<std::string>& ignored) {
    ignored.clear();
    // Checked before parsing to bound the work. The list was cleared above, so an Unreadable
    // result comes with no names.
    if (text.size() > kMaxSaveBytes) return SaveRead::Unreadable;
    std::string_view known[13] = {"firstPlayer", "itemSelect", "skillSelect", "bGMvalue", "sfxValue",
                                  "arrow",       "symmetry",   "skillLv",     "itemBuy",  "bestScore",
                                  "emblemLv",    "gold",       "goldPlusAd"};
    std::map<std::string, Value, std::less<>> members;
    if (!Reader(text).object(members, known)) return SaveRead::Unreadable;

    const int intMax = std::numeric_limits<int>::max();
    // Reports a missing member itself and returns null, so the helpers below must not add the name
    // again.
    auto member = [&](const char* name) -> const Value* {
        auto it = members.find(std::string_view(name));
        if (it == members.end()) {
            ignored.push_back(name);
            return nullptr;
        }
        return &it->second;
    };
    auto boolean = [&](const char* name, bool& field) {
        // A null v makes the condition false, as the name is already listed. isArray is tested
        // first because an array leaves its scalar at the default.
        if (const Value* v = member(name); v && (v->isArray || !readBool(v->scalar, field))) ignored.push_back(name);
    };
    auto integer = [&](const char* name, int lo, int hi, int& field) {
        if (const Value* v = member(name); v && (v->isArray || !readInt(v->scalar, lo, hi, field)))
            ignored.push_back(name);
    };
    // Entry by entry: a bad or missing entry keeps the record's value.
    auto list = [&](const char* name, auto& field, auto readEntry) {
        const Value* v = member(name);
        if (!v) return;
        if (!v->isArray) {
            ignored.push_back(name);
            return;
        }
        // The record's length drives the loop. With four entries and a file list [1,9,2] for
        // skillLv, entries 0 and 2 are taken, while skillLv[1] (out of range) and skillLv[3]
        // (absent) are listed and keep their values.
        for (size_t i = 0; i < field.size(); ++i) {
            bool ok = false;
            if (i < v->items.size()) ok = readEntry(v->items[i], i);
            if (!ok) ignored.push_back(std::string(name) + "[" + std::to_string(i) + "]");
        }
    };

    // The order of these calls sets the order of the names in `ignored`. The limits are inclusive.
    boolean("firstPlayer", into.firstPlayer);
    integer("itemSelect", 0, 7, into.itemSelect);
    integer("skillSelect", 0, 3, into.skillSelect);
    boolean("bGMvalue", into.bGMvalue);
    boolean("sfxValue", into.sfxValue);
    boolean("arrow", into.arrow);
    boolean("symmetry", into.symmetry);
    list("skillLv", into.skillLv, [&](const Scalar& e, size_t i) { return readInt(e, 0, 4, into.skillLv[i]); });
    list("itemBuy", into.itemBuy, [&](const Scalar& e, size_t i) {
        // Elements of std::vector<bool> are proxies that cannot bind to bool&, so the value goes
        // through a local, unlike skillLv above.
        bool b = false;
        if (!readBool(e, b)) return false;
        into.itemBuy[i] = b;
        return true;
    });
    integer("bestScore", 0, intMax, into.bestScore);
    integer("emblemLv", 0, 9, into.emblemLv);
    integer("gold", 0, intMax, into.gold);
    boolean("goldPlusAd", into.goldPlusAd);
    // One refused list entry is enough for Partial; members that passed have already been written
    // to `into`.
    return ignored.empty() ? SaveRead::Ok : SaveRead::Partial;
}

}  // namespace talvo
