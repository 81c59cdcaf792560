#include "files/weighttable.h"

#include "base/codepage.h"
#include "base/errors.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/unorm2.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace kestrune {
namespace {

enum Level { Primary, Secondary, Folded };

struct SetCloser {
    void operator()(USet* set) const { uset_close(set); }
};
using SetPtr = std::unique_ptr<USet, SetCloser>;

struct ElementsCloser {
    void operator()(UCollationElements* elements) const { ucol_closeElements(elements); }
};

struct CollatorCloser {
    void operator()(UCollator* collator) const { ucol_close(collator); }
};

void check(UErrorCode status, const char* what)
{
    if (U_FAILURE(status))
        throw Error(std::string(what) + ": " + u_errorName(status));
}

// A set of code points, one bit each.
class CodePoints {
public:
    CodePoints()
        : m_bits(0x110000)
    {
    }
    void add(UChar32 c) { m_bits[size_t(c)] = true; }
    bool contains(UChar32 c) const { return m_bits[size_t(c)]; }
    void addAll() { m_bits.assign(m_bits.size(), true); }

private:
    std::vector<bool> m_bits;
};

// The code points of a short text; false when there are more than fit.
struct Points {
    static constexpr int Most = 8;
    UChar32 point[Most];
    int count = 0;

    bool read(const UChar* text, int32_t length)
    {
        count = 0;
        for (int32_t i = 0; i < length;) {
            if (count == Most)
                return false;
            U16_NEXT(text, i, length, point[count]);
            ++count;
        }
        return true;
    }
};

// A pair of code points that weighs as one: a contraction, or a character that weighs by the one
// before it.
struct Pair {
    UChar32 first;
    UChar32 second;
};

// What the contractions of a collator (sequences that weigh as one, and characters that weigh by
// the characters before them: the set lists the prefix first) mean for characters taken alone.
// A contraction that goes on with a combining mark cannot reach into a next character that begins
// with a starter, and one that begins with a character that no text of the code page holds never
// applies. Pairs of two starters, each the whole folded text of a character, are weighed as pairs;
// of any other contraction, a character whose text begins with a starter that continues it may
// join the character before it, and cannot be taken alone.
struct Contexts {
    CodePoints continuing;
    // The first characters of the contractions that go on with a starter, pairs and others.
    CodePoints joining;
    std::vector<Pair> pairs;
};

Contexts contextsOf(const UCollator* collator, const CodePoints& reachable, const CodePoints& wholeCharacters)
{
    UErrorCode status = U_ZERO_ERROR;
    const SetPtr contractions(uset_openEmpty());
    ucol_getContractionsAndExpansions(collator, contractions.get(), nullptr, true, &status);
    check(status, "Cannot read the contractions of the collation");
    Contexts contexts;
    for (int32_t i = 0; i < uset_getItemCount(contractions.get()); ++i) {
        UChar32 first;
        UChar32 last;
        UChar text[64];
        UErrorCode error = U_ZERO_ERROR;
        const int32_t length
            = uset_getItem(contractions.get(), i, &first, &last, text, int32_t(std::size(text)), &error);
        Points points;
        if (error == U_BUFFER_OVERFLOW_ERROR || !points.read(text, std::max(length, 0))) {
            // A contraction too long to read leaves every character in doubt.
            contexts.continuing.addAll();
            break;
        }
        if (points.count < 2 || !reachable.contains(points.point[0]))
            continue;
        for (int p = 1; p < points.count; ++p) {
            if (u_getCombiningClass(points.point[p]) == 0)
                contexts.joining.add(points.point[0]);
        }
        if (points.count == 2 && u_getCombiningClass(points.point[1]) == 0 && points.point[1] <= 0xffff
            && wholeCharacters.contains(points.point[0]) && wholeCharacters.contains(points.point[1])) {
            contexts.pairs.push_back({points.point[0], points.point[1]});
            continue;
        }
        for (int p = 1; p < points.count; ++p) {
            if (u_getCombiningClass(points.point[p]) == 0)
                contexts.continuing.add(points.point[p]);
        }
    }
    return contexts;
}

// A collation element as a primary weight of 32 bits and a secondary of 16. The iterator hands
// each out in two halves when it does not fit one.
struct Element {
    uint32_t primary;
    uint16_t secondary;
};

class Elements {
public:
    explicit Elements(const UCollator* collator)
    {
        UErrorCode status = U_ZERO_ERROR;
        m_iterator.reset(ucol_openElements(collator, nullptr, 0, &status));
        check(status, "Cannot iterate over collation elements");
    }

    // The elements of `text`; false when there are more than fit.
    template <class Out> bool of(std::u16string_view text, Out& out)
    {
        UErrorCode status = U_ZERO_ERROR;
        ucol_setText(m_iterator.get(), reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()), &status);
        check(status, "Cannot iterate over collation elements");
        out.clear();
        uint32_t pending = 0;
        bool hasPending = false;
        for (;;) {
            const int32_t next = ucol_next(m_iterator.get(), &status);
            check(status, "Cannot iterate over collation elements");
            const auto half = uint32_t(next);
            if (hasPending) {
                const bool continues = next != UCOL_NULLORDER && (half & 0xc0) == 0xc0;
                const uint32_t second = continues ? half : 0;
                out.push_back({(pending & 0xffff0000u) | (second >> 16),
                    uint16_t((pending & 0xff00u) | ((second >> 8) & 0xffu))});
                hasPending = false;
                if (out.size() > out.capacity())
                    return false;
                if (continues)
                    continue;
            }
            if (next == UCOL_NULLORDER)
                return true;
            pending = half;
            hasPending = true;
        }
    }

private:
    std::unique_ptr<UCollationElements, ElementsCloser> m_iterator;
};

// Every character of code page 936 but NUL, CR and LF (which never stand in a line), decoded.
std::vector<std::pair<uint16_t, std::u16string>> decodedCharacters()
{
    std::vector<std::pair<uint16_t, std::u16string>> characters;
    for (uint16_t byte = 1; byte < 0x80; ++byte) {
        if (byte != '\r' && byte != '\n')
            characters.push_back({byte, std::u16string(1, char16_t(byte))});
    }
    // All pairs in one conversion, an LF after each, so that an invalid pair cannot take the
    // next one with it.
    std::vector<uint16_t> codes;
    std::string bytes;
    for (unsigned lead = 0x81; lead <= 0xfe; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xfe; ++trail) {
            if (trail == 0x7f)
                continue;
            codes.push_back(uint16_t(lead << 8 | trail));
            bytes += char(lead);
            bytes += char(trail);
            bytes += '\n';
        }
    }
    const ConverterPtr converter = openCp936Converter();
    std::u16string text(bytes.size(), u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()), int32_t(text.size()),
        bytes.data(), int32_t(bytes.size()), &status);
    check(status, "Code page 936 conversion failed");
    text.resize(size_t(length));
    size_t start = 0;
    for (const uint16_t code : codes) {
        const size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos)
            break;
        const std::u16string_view one(text.data() + start, end - start);
        start = end + 1;
        // One character that the code page knows, not a substitute for an invalid pair.
        Points points;
        if (points.read(reinterpret_cast<const UChar*>(one.data()), int32_t(one.size())) && points.count == 1
            && points.point[0] != 0xfffd && points.point[0] != 0x1a)
            characters.push_back({code, std::u16string(one)});
    }
    return characters;
}

// A few collation elements.
struct ElementList {
    Element element[WeightTable::Expansion::Most + 1];
    size_t count = 0;

    void clear() { count = 0; }
    // Takes one more than it holds, to tell that there were too many.
    void push_back(const Element& e)
    {
        if (count < std::size(element))
            element[count] = e;
        ++count;
    }
    size_t size() const { return count; }
    size_t capacity() const { return std::size(element) - 1; }
    const Element* begin() const { return element; }
    const Element* end() const { return element + std::min(count, std::size(element)); }
};

// A character of code page 936, folded, its folded text decomposed, and what the collator makes
// of it.
struct Character {
    uint16_t code;
    std::u16string folded;
    Points points;
    Points decomposed;
    ElementList elements;
    bool alone = false;
};

} // namespace

WeightTable::WeightTable()
    : m_entries(size_t(1) << 16)
{
}

std::unique_ptr<const WeightTable> WeightTable::build(const UCollator* collator)
{
    UErrorCode status = U_ZERO_ERROR;
    const auto is = [&](UColAttribute attribute, UColAttributeValue value) {
        return ucol_getAttribute(collator, attribute, &status) == value;
    };
    if (ucol_getStrength(collator) != UCOL_SECONDARY || is(UCOL_FRENCH_COLLATION, UCOL_ON)
        || is(UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED) || is(UCOL_CASE_LEVEL, UCOL_ON)
        || is(UCOL_NUMERIC_COLLATION, UCOL_ON) || U_FAILURE(status))
        return nullptr;

    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    check(status, "Cannot open the NFD normalizer");
    const std::vector<std::pair<uint16_t, std::u16string>> decoded = decodedCharacters();
    std::vector<Character> characters;
    characters.reserve(decoded.size());
    CodePoints reachable;
    for (const auto& [code, text] : decoded) {
        UChar folded[Expansion::Most];
        UChar decomposed[Points::Most];
        UErrorCode error = U_ZERO_ERROR;
        const int32_t length = u_strFoldCase(folded, int32_t(std::size(folded)),
            reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()), U_FOLD_CASE_DEFAULT, &error);
        if (U_FAILURE(error) || length <= 0)
            continue;
        error = U_ZERO_ERROR;
        const int32_t decomposedLength
            = unorm2_normalize(nfd, folded, length, decomposed, int32_t(std::size(decomposed)), &error);
        Character& c = characters.emplace_back();
        c.code = code;
        c.folded.assign(reinterpret_cast<const char16_t*>(folded), size_t(length));
        if (U_FAILURE(error) || decomposedLength <= 0 || !c.points.read(folded, length)
            || !c.decomposed.read(decomposed, decomposedLength)) {
            characters.pop_back();
            continue;
        }
        for (const Points* points : {&c.points, &c.decomposed}) {
            for (int p = 0; p < points->count; ++p)
                reachable.add(points->point[p]);
        }
    }

    // A character is taken alone when nothing before it can take it in and nothing after it can
    // join it but as a pair: its text, folded and decomposed, begins with a starter that continues
    // no other contraction. It also needs few enough weights to keep.
    CodePoints wholeCharacters;
    for (const Character& c : characters) {
        if (c.points.count == 1 && c.decomposed.count == 1 && c.decomposed.point[0] == c.points.point[0])
            wholeCharacters.add(c.points.point[0]);
    }
    Contexts contexts = contextsOf(collator, reachable, wholeCharacters);
    Elements elements(collator);
    const auto takeAlone = [&] {
        for (Character& c : characters) {
            const UChar32 first[] = {c.points.point[0], c.decomposed.point[0]};
            c.alone = std::all_of(std::begin(first), std::end(first), [&](UChar32 p) {
                return u_getCombiningClass(p) == 0 && !contexts.continuing.contains(p);
            }) && c.elements.size() <= c.elements.capacity();
        }
    };
    for (Character& c : characters)
        elements.of(c.folded, c.elements);
    takeAlone();

    // The primary weights of the characters that have one element, in the locale's order (which
    // need not be the weights' own: scripts may be reordered). Primary strength keys tell it. A
    // character that cannot be taken alone still tells where its weight stands.
    const std::unique_ptr<UCollator, CollatorCloser> primaryOnly(ucol_clone(collator, &status));
    check(status, "Cannot copy the collation");
    ucol_setStrength(primaryOnly.get(), UCOL_PRIMARY);
    struct Keyed {
        std::string key;
        uint32_t primary;
        const Character* character;
    };
    std::vector<Keyed> keyed;
    for (const Character& c : characters) {
        if (c.elements.size() != 1 || c.elements.element[0].primary == 0)
            continue;
        std::string key(32, '\0');
        const auto make = [&] {
            return size_t(ucol_getSortKey(primaryOnly.get(), reinterpret_cast<const UChar*>(c.folded.data()),
                int32_t(c.folded.size()), reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size())));
        };
        size_t length = make();
        if (length > key.size()) {
            key.resize(length);
            length = make();
        }
        key.resize(length);
        keyed.push_back({std::move(key), c.elements.element[0].primary, &c});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    // One character for each primary weight, in order.
    std::vector<const Keyed*> known;
    for (size_t i = 0; i < keyed.size(); ++i) {
        if (i == 0 || keyed[i].key != keyed[i - 1].key)
            known.push_back(&keyed[i]);
    }

    // A pair whose first weight no character has on its own (重庆 read chong qing): its place
    // among the others, by halving search with the collator, so that the pair can be held.
    const auto pairText = [](const Pair& pair) {
        UChar text[4];
        int32_t length = 0;
        U16_APPEND_UNSAFE(text, length, pair.first);
        U16_APPEND_UNSAFE(text, length, pair.second);
        return std::u16string(reinterpret_cast<const char16_t*>(text), size_t(length));
    };
    const auto primaryOrder = [&](std::u16string_view a, std::u16string_view b) {
        return ucol_strcoll(primaryOnly.get(), reinterpret_cast<const UChar*>(a.data()), int32_t(a.size()),
            reinterpret_cast<const UChar*>(b.data()), int32_t(b.size()));
    };
    std::vector<uint32_t> knownPrimaries;
    for (const Keyed* k : known)
        knownPrimaries.push_back(k->primary);
    std::sort(knownPrimaries.begin(), knownPrimaries.end());
    const auto isKnown
        = [&](uint32_t primary) { return std::binary_search(knownPrimaries.begin(), knownPrimaries.end(), primary); };
    struct Placed {
        size_t before; // how many known weights come before it
        uint32_t primary;
        std::u16string text;
    };
    std::vector<Placed> placed;
    for (const Pair& pair : contexts.pairs) {
        const std::u16string text = pairText(pair);
        ElementList list;
        if (!elements.of(text, list) || list.size() == 0 || list.element[0].primary == 0
            || isKnown(list.element[0].primary))
            continue;
        const bool othersKnown = std::all_of(
            list.begin() + 1, list.end(), [&](const Element& e) { return e.primary == 0 || isKnown(e.primary); });
        if (!othersKnown)
            continue;
        size_t low = 0;
        size_t high = known.size();
        bool found = true;
        while (low < high) {
            const size_t middle = (low + high) / 2;
            const int c = primaryOrder(text, known[middle]->character->folded);
            found = found && c != UCOL_EQUAL;
            if (c == UCOL_LESS)
                high = middle;
            else
                low = middle + 1;
        }
        if (found)
            placed.push_back({low, list.element[0].primary, text});
    }
    // Two placed in the same gap: their pairs tell their order by their first weights.
    std::sort(placed.begin(), placed.end(), [&](const Placed& a, const Placed& b) {
        if (a.before != b.before)
            return a.before < b.before;
        return primaryOrder(a.text, b.text) == UCOL_LESS;
    });

    // Each primary weight with its number, sorted by weight to be looked up.
    std::vector<std::pair<uint32_t, uint16_t>> rank;
    uint32_t next = 0;
    size_t nextPlaced = 0;
    const auto number = [&](uint32_t primary) {
        // Numbers up to 0xfffe: the last stands for an uncovered character.
        if (++next >= 0xffff)
            return false;
        rank.emplace_back(primary, uint16_t(next));
        return true;
    };
    for (size_t i = 0; i <= known.size(); ++i) {
        for (; nextPlaced < placed.size() && placed[nextPlaced].before == i; ++nextPlaced) {
            if (!number(placed[nextPlaced].primary))
                return nullptr;
        }
        if (i == known.size())
            break;
        if (!number(known[i]->primary))
            return nullptr;
        // Other weights with the same key share the number.
        for (const Keyed* k = known[i] + 1; k != keyed.data() + keyed.size() && k->key == known[i]->key; ++k)
            rank.emplace_back(k->primary, uint16_t(next));
    }
    std::sort(rank.begin(), rank.end());
    // The weights of a text that the table can hold: its elements' primary weights by number, its
    // secondary weights, and its units.
    const auto weigh = [&](const ElementList& list, std::u16string_view folded, Expansion& weights) {
        weights = Expansion();
        const auto put = [&](int level, uint16_t weight) {
            if (weights.count[level] == Expansion::Most)
                return false;
            weights.weights[level][weights.count[level]++] = weight;
            return true;
        };
        if (list.size() > list.capacity())
            return false;
        for (const Element& e : list) {
            if (e.primary != 0) {
                const auto found = std::lower_bound(rank.begin(), rank.end(), std::make_pair(e.primary, uint16_t(0)));
                if (found == rank.end() || found->first != e.primary || !put(Primary, found->second))
                    return false;
            }
            if (e.secondary != 0 && !put(Secondary, e.secondary))
                return false;
        }
        for (const char16_t unit : folded) {
            if (!put(Folded, unit))
                return false;
        }
        return true;
    };

    // The pairs' weights. A pair that the table cannot hold makes its second character one that
    // cannot be taken alone after all.
    struct Weighed {
        Pair pair;
        Expansion weights;
    };
    std::vector<Weighed> pairs;
    bool dropped = false;
    for (const Pair& pair : contexts.pairs) {
        UChar text[4];
        int32_t length = 0;
        U16_APPEND_UNSAFE(text, length, pair.first);
        U16_APPEND_UNSAFE(text, length, pair.second);
        const std::u16string_view folded(reinterpret_cast<const char16_t*>(text), size_t(length));
        ElementList list;
        Weighed weighed {pair, {}};
        if (elements.of(folded, list) && weigh(list, folded, weighed.weights)) {
            pairs.push_back(weighed);
        } else {
            contexts.continuing.add(pair.second);
            dropped = true;
        }
    }
    if (dropped)
        takeAlone();

    std::unique_ptr<WeightTable> table(new WeightTable);
    const auto place = [&](const Expansion& weights) -> uint16_t {
        if (weights.count[Primary] <= 1 && weights.count[Secondary] <= 1 && weights.count[Folded] == 1)
            return Entry::Single;
        if (table->m_expansions.size() + Entry::Expanded >= Entry::End)
            return Entry::Missing;
        table->m_expansions.push_back(weights);
        return uint16_t(Entry::Expanded + table->m_expansions.size() - 1);
    };
    for (const Character& c : characters) {
        Entry& entry = table->m_entries[c.code];
        Expansion weights;
        if (!c.alone || !weigh(c.elements, c.folded, weights)) {
            // Why it is missing, for the character before it.
            const bool continues = contexts.continuing.contains(c.points.point[0])
                || contexts.continuing.contains(c.decomposed.point[0]);
            const bool starts
                = u_getCombiningClass(c.points.point[0]) == 0 && u_getCombiningClass(c.decomposed.point[0]) == 0;
            entry.primary = !starts ? 0 : continues ? Entry::MayJoin : Entry::Alone;
            continue;
        }
        entry.kind = place(weights);
        if (entry.kind == Entry::Single) {
            entry.primary = weights.count[Primary] ? weights.weights[Primary][0] : 0;
            entry.secondary = weights.count[Secondary] ? weights.weights[Secondary][0] : 0;
            entry.unit = weights.weights[Folded][0];
        }
        if (entry.kind == Entry::Missing)
            continue;
        for (const Points* points : {&c.points, &c.decomposed}) {
            for (int p = 0; p < points->count; ++p) {
                if (contexts.joining.contains(points->point[p]))
                    entry.kind |= Entry::Joining;
            }
        }
        // A character that begins pairs: the first unit of the next character's text tells which.
        for (const Weighed& pair : pairs) {
            if (c.points.count == 1 && c.points.point[0] == pair.pair.first && entry.kind != Entry::Missing) {
                const uint16_t weighed = place(pair.weights);
                if (weighed == Entry::Missing || weighed == Entry::Single) {
                    entry.kind = Entry::Missing;
                    break;
                }
                table->m_pairs.push_back({c.code, uint16_t(pair.pair.second), weighed});
                entry.kind |= Entry::Contracting;
            }
        }
    }
    for (const char end : {'\0', '\n', '\r'})
        table->m_entries[size_t(end)].kind = Entry::End;
    table->m_printableAscii = true;
    for (size_t byte = 0x20; byte < 0x7f; ++byte)
        table->m_printableAscii = table->m_printableAscii && table->m_entries[byte].kind != Entry::Missing;
    std::sort(table->m_pairs.begin(), table->m_pairs.end(), [](const PairEntry& a, const PairEntry& b) {
        return std::make_pair(a.code, a.unit) < std::make_pair(b.code, b.unit);
    });
    return table;
}

const WeightTable::Expansion* WeightTable::pair(unsigned code, uint16_t unit) const
{
    const auto found = std::lower_bound(m_pairs.begin(), m_pairs.end(), std::make_pair(code, unit),
        [](const PairEntry& e, const std::pair<unsigned, uint16_t>& key) {
            return std::make_pair(unsigned(e.code), e.unit) < key;
        });
    if (found == m_pairs.end() || found->code != code || found->unit != unit)
        return nullptr;
    return &m_expansions[found->expansion - Entry::Expanded];
}

uint16_t WeightTable::soleUnit(const Entry& entry) const
{
    const uint16_t kind = entry.kind & Entry::Kind;
    if (kind == Entry::Single)
        return entry.unit;
    if (kind >= Entry::Expanded && kind != Entry::End) {
        const Expansion& expansion = m_expansions[kind - Entry::Expanded];
        if (expansion.count[Folded] == 1)
            return expansion.weights[Folded][0];
    }
    return 0;
}

// The weights of one level of a line, one at a time: zero after the last, Uncovered at a
// character that the table does not hold.
template <int Level> class WeightTable::Weights {
public:
    static constexpr uint16_t Uncovered = 0xffff;

    Weights(const WeightTable& table, std::string_view line)
        : m_table(table)
        , m_begin(reinterpret_cast<const unsigned char*>(line.data()))
        , m_p(m_begin)
        , m_end(m_p + line.size())
    {
    }

    // Where the next weight comes from: the place of its character, times eight, plus how many of
    // that character's weights have been taken.
    uint64_t place() const
    {
        if (m_pending != m_pendingEnd)
            return uint64_t(m_charStart - m_begin) << 3 | uint64_t(m_pending - m_pendingBegin);
        return uint64_t(m_p - m_begin) << 3;
    }

    // The next character not yet read.
    const unsigned char* position() const { return m_p; }

    // Goes on from a place that place() gave.
    void resume(uint64_t place)
    {
        m_p = m_begin + (place >> 3);
        m_pending = m_pendingEnd;
        if (const unsigned taken = unsigned(place & 7)) {
            other();
            m_pending += taken;
        }
    }

    uint16_t next()
    {
        for (;;) {
            if (m_pending != m_pendingEnd)
                return *m_pending++;
            if (m_p == m_end)
                return 0;
            // Most characters: one entry of one weight of each level, beginning no pair.
            const unsigned byte = *m_p;
            if (byte < 0x80 || m_end - m_p >= 2) {
                const unsigned code = byte < 0x80 ? byte : byte << 8 | m_p[1];
                const Entry& entry = m_table.m_entries[code];
                if (entry.kind == Entry::Single) {
                    m_p += byte < 0x80 ? 1 : 2;
                    const uint16_t weight = Level == Primary ? entry.primary
                        : Level == Secondary                 ? entry.secondary
                                                             : entry.unit;
                    if (weight != 0)
                        return weight;
                    continue;
                }
            }
            if (!other())
                return Uncovered;
        }
    }

private:
    static constexpr unsigned Invalid = ~0u;

    // The code of the character at `p`, which moves past it; Invalid for a lead byte at the end.
    unsigned decode(const unsigned char*& p) const
    {
        unsigned code = *p++;
        if (code >= 0x80) {
            if (p == m_end)
                return Invalid;
            code = code << 8 | *p++;
        }
        return code;
    }

    void take(const Expansion& expansion)
    {
        m_pending = m_pendingBegin = expansion.weights[Level];
        m_pendingEnd = m_pending + expansion.count[Level];
    }

    // Any other character: false when the table does not hold it.
    __attribute__((noinline)) bool other()
    {
        m_charStart = m_p;
        const unsigned code = decode(m_p);
        if (code == Invalid)
            return false;
        const Entry& entry = m_table.m_entries[code];
        const uint16_t kind = entry.kind & Entry::Kind;
        if (kind == Entry::End) {
            m_p = m_end;
            return true;
        }
        if ((entry.kind & Entry::Contracting) != 0) {
            // The folded text's weights do not depend on pairs.
            if (Level != Folded && m_p != m_end) {
                const unsigned char* after = m_p;
                const unsigned following = decode(after);
                if (following != Invalid) {
                    const uint16_t unit = m_table.soleUnit(m_table.m_entries[following]);
                    if (const Expansion* pair = unit != 0 ? m_table.pair(code, unit) : nullptr) {
                        m_p = after;
                        take(*pair);
                        return true;
                    }
                }
            }
        }
        if (kind == Entry::Missing)
            return false;
        if (kind == Entry::Single) {
            const uint16_t weight = Level == Primary ? entry.primary
                : Level == Secondary                 ? entry.secondary
                                                     : entry.unit;
            m_single = weight;
            m_pending = m_pendingBegin = &m_single;
            m_pendingEnd = weight != 0 ? &m_single + 1 : &m_single;
            return true;
        }
        take(m_table.m_expansions[kind - Entry::Expanded]);
        return true;
    }

    const WeightTable& m_table;
    const unsigned char* m_begin;
    const unsigned char* m_p;
    const unsigned char* m_end;
    const unsigned char* m_charStart = nullptr; // of the pending weights
    const uint16_t* m_pending = nullptr;
    const uint16_t* m_pendingBegin = nullptr;
    const uint16_t* m_pendingEnd = nullptr;
    uint16_t m_single = 0;
};

namespace {

template <int Level> int compareLevel(const WeightTable& table, std::string_view a, std::string_view b)
{
    WeightTable::Weights<Level> left(table, a);
    WeightTable::Weights<Level> right(table, b);
    for (;;) {
        const uint16_t x = left.next();
        const uint16_t y = right.next();
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

} // namespace

bool WeightTable::covers(std::string_view line, uint64_t& chunk, uint64_t* place) const
{
    Weights<Primary> weights(*this, line);
    uint64_t first = 0;
    for (int taken = 0; taken < 4; ++taken) {
        const uint16_t weight = weights.next();
        if (weight == Weights<Primary>::Uncovered)
            return false;
        if (weight == 0)
            break;
        first |= uint64_t(weight) << (48 - 16 * taken);
    }
    if (place)
        *place = weights.place();
    chunk = first;
    // Beyond the first four weights, only whether the table holds the characters matters; where it
    // holds all printable ASCII, eight such bytes at a time.
    const auto* const end = reinterpret_cast<const unsigned char*>(line.data()) + line.size();
    for (const unsigned char* p = weights.position(); p != end;) {
        if (m_printableAscii) {
            constexpr uint64_t Ones = 0x0101010101010101ull;
            constexpr uint64_t Highs = Ones * 0x80;
            while (end - p >= 8) {
                uint64_t word;
                std::memcpy(&word, p, sizeof word);
                // Each byte from 0x20 to 0x7e: no high bit, none below 0x20, none that is 0x7f.
                const uint64_t below = (word - Ones * 0x20) & ~word;
                const uint64_t deletes = ((word ^ Ones * 0x7f) - Ones) & ~(word ^ Ones * 0x7f);
                if ((word | below | deletes) & Highs)
                    break;
                p += 8;
            }
            if (p == end)
                break;
        }
        unsigned code = *p++;
        if (code >= 0x80) {
            if (p == end)
                return false;
            code = code << 8 | *p++;
        }
        if (m_entries[code].kind == Entry::Missing)
            return false;
    }
    return true;
}

bool WeightTable::sameFolded(std::string_view a, std::string_view b) const
{
    // Most duplicates differ at most in the case of ASCII letters.
    if (a.size() == b.size()) {
        const size_t n = a.size();
        size_t i = 0;
        while (i < n) {
            const auto x = static_cast<unsigned char>(a[i]);
            const auto y = static_cast<unsigned char>(b[i]);
            if (x >= 0x80) {
                // A pair, which must be the same pair.
                if (x != y || i + 1 == n || a[i + 1] != b[i + 1])
                    break;
                i += 2;
                continue;
            }
            const unsigned lower = x | 0x20u;
            if (x != y && !((x ^ y) == 0x20 && lower >= 'a' && lower <= 'z'))
                break;
            ++i;
        }
        if (i == n)
            return true;
    }
    return compareLevel<Folded>(*this, a, b) == 0;
}

namespace {

// The next four primary weights, the first on top.
uint64_t nextChunk(WeightTable::Weights<Primary>& weights)
{
    uint64_t chunk = 0;
    for (int i = 0; i < 4; ++i) {
        const uint16_t weight = weights.next();
        if (weight == 0)
            break;
        chunk |= uint64_t(weight) << (48 - 16 * i);
    }
    return chunk;
}

} // namespace

uint64_t WeightTable::primaryChunk(std::string_view line, size_t index) const
{
    Weights<Primary> weights(*this, line);
    for (size_t skip = 4 * index; skip > 0; --skip) {
        if (weights.next() == 0)
            return 0;
    }
    return nextChunk(weights);
}

uint64_t WeightTable::primaryChunkFrom(std::string_view line, uint64_t& place) const
{
    Weights<Primary> weights(*this, line);
    weights.resume(place);
    const uint64_t chunk = nextChunk(weights);
    place = weights.place();
    return chunk;
}

int WeightTable::compare(std::string_view a, std::string_view b) const
{
    if (const int c = compareLevel<Primary>(*this, a, b))
        return c;
    return compareAfterPrimaries(a, b);
}

int WeightTable::comparePrimariesBefore(std::string_view covered, std::string_view other) const
{
    // The characters of `other` before the first that the table does not hold. The one just before
    // that may join it (unless the missing one joins nothing, or may join only a Joining one and
    // this is none); then the weights end before it, and before any that begin pairs just before.
    // Through each character, the longest beginning that ends after a character beginning no pair:
    // through the last two.
    const auto* const begin = reinterpret_cast<const unsigned char*>(other.data());
    const auto* const end = begin + other.size();
    size_t throughLast = 0;
    size_t throughOneBefore = 0;
    uint16_t lastKind = 0;
    size_t trusted = other.size();
    for (const unsigned char* p = begin; p != end;) {
        const unsigned char* const start = p;
        unsigned code = *p++;
        if (code >= 0x80)
            code = p == end ? 0x80 : code << 8 | *p++; // a lead byte at the end: missing
        const Entry& entry = m_entries[code];
        if (entry.kind == Entry::Missing) {
            const bool joinsNothing = entry.primary == Entry::Alone
                || (entry.primary == Entry::MayJoin && (lastKind & Entry::Joining) == 0);
            trusted = joinsNothing ? size_t(start - begin) : throughOneBefore;
            break;
        }
        throughOneBefore = throughLast;
        if ((entry.kind & Entry::Contracting) == 0)
            throughLast = size_t(p - begin);
        lastKind = entry.kind;
    }
    Weights<Primary> left(*this, covered);
    Weights<Primary> right(*this, other.substr(0, trusted));
    for (;;) {
        const uint16_t y = right.next();
        if (y == 0)
            return 0;
        const uint16_t x = left.next();
        if (x != y)
            return x < y ? -1 : 1;
    }
}

int WeightTable::compareAfterPrimaries(std::string_view a, std::string_view b) const
{
    if (const int c = compareLevel<Secondary>(*this, a, b))
        return c;
    return compareLevel<Folded>(*this, a, b);
}

} // namespace kestrune
