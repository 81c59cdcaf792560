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

// The code of the code page 936 character at `p`, which moves past it: its byte for ASCII, lead
// byte x 256 + trail byte for a pair (the index of m_entries); NoCode for a lead byte at `end`.
constexpr unsigned NoCode = ~0u;
inline unsigned decodeCharacter(const unsigned char*& p, const unsigned char* end)
{
    unsigned code = *p++;
    if (code >= 0x80) {
        if (p == end)
            return NoCode;
        code = code << 8 | *p++;
    }
    return code;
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

// Whether the table can stand for a collator: one at secondary strength whose rules can be taken
// character by character.
bool takesCharactersAlone(const UCollator* collator)
{
    UErrorCode status = U_ZERO_ERROR;
    const auto is = [&](UColAttribute attribute, UColAttributeValue value) {
        return ucol_getAttribute(collator, attribute, &status) == value;
    };
    const bool refused = ucol_getStrength(collator) != UCOL_SECONDARY || is(UCOL_FRENCH_COLLATION, UCOL_ON)
        || is(UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED) || is(UCOL_CASE_LEVEL, UCOL_ON)
        || is(UCOL_NUMERIC_COLLATION, UCOL_ON) || U_FAILURE(status);
    return !refused;
}

// The characters of the code page whose folded text, and that text decomposed, are short enough
// to hold; `reachable` gets every code point of those texts.
std::vector<Character> foldedCharacters(CodePoints& reachable)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    check(status, "Cannot open the NFD normalizer");
    const std::vector<std::pair<uint16_t, std::u16string>> decoded = decodedCharacters();
    std::vector<Character> characters;
    characters.reserve(decoded.size());
    for (const auto& [code, text] : decoded) {
        UChar folded[WeightTable::Expansion::Most];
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
    return characters;
}

// The contractions' contexts for the characters: whole characters (one code point, which is its
// own decomposition) may form pairs.
Contexts contextsOfCharacters(
    const UCollator* collator, const std::vector<Character>& characters, const CodePoints& reachable)
{
    CodePoints wholeCharacters;
    for (const Character& c : characters) {
        if (c.points.count == 1 && c.decomposed.count == 1 && c.decomposed.point[0] == c.points.point[0])
            wholeCharacters.add(c.points.point[0]);
    }
    return contextsOf(collator, reachable, wholeCharacters);
}

// A character is taken alone when nothing before it can take it in and nothing after it can join
// it but as a pair: its text, folded and decomposed, begins with a starter that continues no
// other contraction. It also needs few enough weights to keep.
void markAlone(std::vector<Character>& characters, const Contexts& contexts)
{
    for (Character& c : characters) {
        const UChar32 first[] = {c.points.point[0], c.decomposed.point[0]};
        c.alone = std::all_of(std::begin(first), std::end(first), [&](UChar32 p) {
            return u_getCombiningClass(p) == 0 && !contexts.continuing.contains(p);
        }) && c.elements.size() <= c.elements.capacity();
    }
}

// The two characters of a pair as text.
std::u16string pairText(const Pair& pair)
{
    UChar text[4];
    int32_t length = 0;
    U16_APPEND_UNSAFE(text, length, pair.first);
    U16_APPEND_UNSAFE(text, length, pair.second);
    return std::u16string(reinterpret_cast<const char16_t*>(text), size_t(length));
}

// The collator at primary strength, which tells the order of primary weights in the locale (which
// need not be the weights' own: scripts may be reordered).
class PrimaryOrder {
public:
    explicit PrimaryOrder(const UCollator* collator)
    {
        UErrorCode status = U_ZERO_ERROR;
        m_collator.reset(ucol_clone(collator, &status));
        check(status, "Cannot copy the collation");
        ucol_setStrength(m_collator.get(), UCOL_PRIMARY);
    }

    std::string key(std::u16string_view text) const
    {
        std::string key(32, '\0');
        const auto make = [&] {
            return size_t(ucol_getSortKey(m_collator.get(), reinterpret_cast<const UChar*>(text.data()),
                int32_t(text.size()), reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size())));
        };
        size_t length = make();
        if (length > key.size()) {
            key.resize(length);
            length = make();
        }
        key.resize(length);
        return key;
    }

    UCollationResult compare(std::u16string_view a, std::u16string_view b) const
    {
        return ucol_strcoll(m_collator.get(), reinterpret_cast<const UChar*>(a.data()), int32_t(a.size()),
            reinterpret_cast<const UChar*>(b.data()), int32_t(b.size()));
    }

private:
    std::unique_ptr<UCollator, CollatorCloser> m_collator;
};

// The primary weight of a character that has one element, with its primary strength key.
struct Keyed {
    std::string key;
    uint32_t primary;
    const Character* character;
};

// The primary weights of the characters that have one element, sorted by their keys, that is in
// the locale's order. A character that cannot be taken alone still tells where its weight stands.
std::vector<Keyed> keyedPrimaries(const std::vector<Character>& characters, const PrimaryOrder& order)
{
    std::vector<Keyed> keyed;
    for (const Character& c : characters) {
        if (c.elements.size() != 1 || c.elements.element[0].primary == 0)
            continue;
        keyed.push_back({order.key(c.folded), c.elements.element[0].primary, &c});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    return keyed;
}

// One character for each primary weight, in order.
std::vector<const Keyed*> distinctPrimaries(const std::vector<Keyed>& keyed)
{
    std::vector<const Keyed*> known;
    for (size_t i = 0; i < keyed.size(); ++i) {
        if (i == 0 || keyed[i].key != keyed[i - 1].key)
            known.push_back(&keyed[i]);
    }
    return known;
}

// The primary weight of a pair that no character has on its own, and its place among the known
// ones: how many come before it.
struct Placed {
    size_t before;
    uint32_t primary;
    std::u16string text;
};

// The pairs whose first weight no character has on its own (重庆 read chong qing): each one's place
// among the others, by a binary search with the collator, so that the pair can be held. Two placed
// in the same gap: their pairs tell their order by their first weights.
std::vector<Placed> placePairs(const std::vector<Pair>& pairs, Elements& elements,
    const std::vector<const Keyed*>& known, const PrimaryOrder& order)
{
    std::vector<uint32_t> knownPrimaries;
    for (const Keyed* k : known)
        knownPrimaries.push_back(k->primary);
    std::sort(knownPrimaries.begin(), knownPrimaries.end());
    const auto isKnown
        = [&](uint32_t primary) { return std::binary_search(knownPrimaries.begin(), knownPrimaries.end(), primary); };
    std::vector<Placed> placed;
    for (const Pair& pair : pairs) {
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
            const int c = order.compare(text, known[middle]->character->folded);
            found = found && c != UCOL_EQUAL;
            if (c == UCOL_LESS)
                high = middle;
            else
                low = middle + 1;
        }
        if (found)
            placed.push_back({low, list.element[0].primary, text});
    }
    std::sort(placed.begin(), placed.end(), [&](const Placed& a, const Placed& b) {
        if (a.before != b.before)
            return a.before < b.before;
        return order.compare(a.text, b.text) == UCOL_LESS;
    });
    return placed;
}

// Each primary weight with its number, sorted by weight to be looked up.
using Ranks = std::vector<std::pair<uint32_t, uint16_t>>;

// Numbers the primary weights densely from 1 in the locale's order, the placed pairs' among the
// known; false when there are more than sixteen bits can number (0xffff stands for an uncovered
// character).
bool numberPrimaries(
    const std::vector<Keyed>& keyed, const std::vector<const Keyed*>& known, const std::vector<Placed>& placed, Ranks& rank)
{
    uint32_t next = 0;
    size_t nextPlaced = 0;
    const auto number = [&](uint32_t primary) {
        if (++next >= 0xffff)
            return false;
        rank.emplace_back(primary, uint16_t(next));
        return true;
    };
    for (size_t i = 0; i <= known.size(); ++i) {
        for (; nextPlaced < placed.size() && placed[nextPlaced].before == i; ++nextPlaced) {
            if (!number(placed[nextPlaced].primary))
                return false;
        }
        if (i == known.size())
            break;
        if (!number(known[i]->primary))
            return false;
        // Other weights with the same key share the number.
        for (const Keyed* k = known[i] + 1; k != keyed.data() + keyed.size() && k->key == known[i]->key; ++k)
            rank.emplace_back(k->primary, uint16_t(next));
    }
    std::sort(rank.begin(), rank.end());
    return true;
}

// The weights of a text that the table can hold: its elements' primary weights by number, its
// secondary weights, and its units; false when it cannot hold them.
bool weigh(const Ranks& rank, const ElementList& list, std::u16string_view folded, WeightTable::Expansion& weights)
{
    using Expansion = WeightTable::Expansion;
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
}

// A pair with its weights.
struct Weighed {
    Pair pair;
    WeightTable::Expansion weights;
};

// The pairs' weights. A pair that the table cannot hold makes its second character one that
// cannot be taken alone after all: `dropped` tells whether there was one.
std::vector<Weighed> weighPairs(Contexts& contexts, Elements& elements, const Ranks& rank, bool& dropped)
{
    std::vector<Weighed> pairs;
    dropped = false;
    for (const Pair& pair : contexts.pairs) {
        const std::u16string folded = pairText(pair);
        ElementList list;
        Weighed weighed {pair, {}};
        if (elements.of(folded, list) && weigh(rank, list, folded, weighed.weights)) {
            pairs.push_back(weighed);
        } else {
            contexts.continuing.add(pair.second);
            dropped = true;
        }
    }
    return pairs;
}

} // namespace

// The parts of a table as it is made from the characters' weights.
struct WeightTable::Parts {
    std::vector<Entry> entries = std::vector<Entry>(size_t(1) << 16);
    std::vector<Expansion> expansions;
    std::vector<PairEntry> pairs;

    // The kind of an entry of these weights: Single where they fit the entry, else a place in
    // the expansions; Missing when there is no room left.
    uint16_t place(const Expansion& weights)
    {
        if (weights.count[Primary] <= 1 && weights.count[Secondary] <= 1 && weights.count[Folded] == 1)
            return Entry::Single;
        if (expansions.size() + Entry::Expanded >= Entry::End)
            return Entry::Missing;
        expansions.push_back(weights);
        return uint16_t(Entry::Expanded + expansions.size() - 1);
    }

    // The entry of a character that the table holds, or that tells why it does not.
    void add(const Character& c, const Contexts& contexts, const Ranks& rank, const std::vector<Weighed>& weighedPairs)
    {
        Entry& entry = entries[c.code];
        Expansion weights;
        if (!c.alone || !weigh(rank, c.elements, c.folded, weights)) {
            // Why it is missing, for the character before it.
            const bool continues = contexts.continuing.contains(c.points.point[0])
                || contexts.continuing.contains(c.decomposed.point[0]);
            const bool starts
                = u_getCombiningClass(c.points.point[0]) == 0 && u_getCombiningClass(c.decomposed.point[0]) == 0;
            entry.primary = !starts ? 0 : continues ? Entry::MayJoin : Entry::Alone;
            return;
        }
        entry.kind = place(weights);
        if (entry.kind == Entry::Single) {
            entry.primary = weights.count[Primary] ? weights.weights[Primary][0] : 0;
            entry.secondary = weights.count[Secondary] ? weights.weights[Secondary][0] : 0;
            entry.unit = weights.weights[Folded][0];
        }
        if (entry.kind == Entry::Missing)
            return;
        for (const Points* points : {&c.points, &c.decomposed}) {
            for (int p = 0; p < points->count; ++p) {
                if (contexts.joining.contains(points->point[p]))
                    entry.kind |= Entry::Joining;
            }
        }
        // A character that begins pairs: the first unit of the next character's text tells which.
        for (const Weighed& pair : weighedPairs) {
            if (c.points.count == 1 && c.points.point[0] == pair.pair.first && entry.kind != Entry::Missing) {
                const uint16_t weighed = place(pair.weights);
                if (weighed == Entry::Missing || weighed == Entry::Single) {
                    entry.kind = Entry::Missing;
                    break;
                }
                pairs.push_back({c.code, uint16_t(pair.pair.second), weighed});
                entry.kind |= Entry::Contracting;
            }
        }
    }
};

WeightTable::WeightTable() = default;

std::unique_ptr<const WeightTable> WeightTable::build(const UCollator* collator)
{
    if (!takesCharactersAlone(collator))
        return nullptr;
    CodePoints reachable;
    std::vector<Character> characters = foldedCharacters(reachable);
    Contexts contexts = contextsOfCharacters(collator, characters, reachable);
    Elements elements(collator);
    for (Character& c : characters)
        elements.of(c.folded, c.elements);
    markAlone(characters, contexts);

    // The primary weights numbered in the locale's order.
    const PrimaryOrder primaryOrder(collator);
    const std::vector<Keyed> keyed = keyedPrimaries(characters, primaryOrder);
    const std::vector<const Keyed*> known = distinctPrimaries(keyed);
    const std::vector<Placed> placed = placePairs(contexts.pairs, elements, known, primaryOrder);
    Ranks rank;
    if (!numberPrimaries(keyed, known, placed, rank))
        return nullptr;

    bool dropped;
    const std::vector<Weighed> pairs = weighPairs(contexts, elements, rank, dropped);
    if (dropped)
        markAlone(characters, contexts);
    Parts parts;
    for (const Character& c : characters)
        parts.add(c, contexts, rank, pairs);
    return assemble(std::move(parts));
}

std::unique_ptr<const WeightTable> WeightTable::assemble(Parts parts)
{
    std::unique_ptr<WeightTable> table(new WeightTable);
    table->m_entries = std::move(parts.entries);
    table->m_expansions = std::move(parts.expansions);
    table->m_pairs = std::move(parts.pairs);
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
            const unsigned char* after = m_p;
            const unsigned code = decodeCharacter(after, m_end);
            if (code != NoCode && m_table.m_entries[code].kind == Entry::Single) {
                m_p = after;
                if (const uint16_t weight = weightOf(m_table.m_entries[code]))
                    return weight;
                continue;
            }
            if (!other())
                return Uncovered;
        }
    }

private:
    static uint16_t weightOf(const Entry& entry)
    {
        return Level == Primary ? entry.primary : Level == Secondary ? entry.secondary : entry.unit;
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
        const unsigned code = decodeCharacter(m_p, m_end);
        if (code == NoCode)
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
                const unsigned following = decodeCharacter(after, m_end);
                if (following != NoCode) {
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
            const uint16_t weight = weightOf(entry);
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
            constexpr uint64_t Highs = LaneOnes<8> << 7;
            while (end - p >= 8) {
                uint64_t word;
                std::memcpy(&word, p, sizeof word);
                // Each byte from 0x20 to 0x7e: no high bit, none below 0x20, none that is 0x7f.
                if ((word & Highs) | lanesBelow<8>(word, 0x20) | zeroLanes<8>(word ^ LaneOnes<8> * 0x7f))
                    break;
                p += 8;
            }
            if (p == end)
                break;
        }
        const unsigned code = decodeCharacter(p, end);
        if (code == NoCode || m_entries[code].kind == Entry::Missing)
            return false;
    }
    return true;
}

bool WeightTable::sameFolded(std::string_view a, std::string_view b) const
{
    // Most duplicates differ at most in the case of ASCII letters.
    const auto sameButAsciiCase = [&] {
        if (a.size() != b.size())
            return false;
        const auto* p = reinterpret_cast<const unsigned char*>(a.data());
        const auto* q = reinterpret_cast<const unsigned char*>(b.data());
        const auto* const end = p + a.size();
        const auto* const endB = q + b.size();
        while (p != end) {
            const unsigned x = decodeCharacter(p, end);
            const unsigned y = decodeCharacter(q, endB);
            if (x == y && x != NoCode)
                continue;
            const unsigned lower = x | 0x20u;
            if (x >= 0x80 || (x ^ y) != 0x20 || lower < 'a' || lower > 'z')
                return false;
        }
        return true;
    };
    return sameButAsciiCase() || compareLevel<Folded>(*this, a, b) == 0;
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
        static constexpr Entry LoneLead {}; // a lead byte at the end: missing, for no known reason
        const unsigned code = decodeCharacter(p, end);
        const Entry& entry = code == NoCode ? LoneLead : m_entries[code];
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
