/*
 * Builds a module from a recipe by drawing its contents from one seeded generator, and compiles
 * modules to the PT3 bytes the players read. The generator is passed by reference through samples,
 * then ornaments, then pattern cells, and last picks the extra positions and the loop. A recipe
 * therefore gives the same module each time, but adding, dropping or reordering a draw changes
 * what follows it for a given seed.
 */
#include "tests/zx/zx_modules.h"

#include "formats/pt3_writer.h"

namespace zk::test {

namespace {

class Random {
public:
    explicit Random(uint32_t seed)
        : s_(seed * 2654435761u + 12345)
    {
    }
    uint32_t next()
    {
        s_ = s_ * 1664525u + 1013904223u;
        // The state wraps modulo 2^32, which leaves the low bits with very short cycles, so the
        // lowest eight are dropped before below() takes a remainder.
        return s_ >> 8;
    }
    // n must be above zero, since it is the divisor; the result is 0 to n - 1.
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }

private:
    uint32_t s_;
};

void makeSample(TSample& s, Random& r, const ZxModuleRecipe& recipe)
{
    s.Length = static_cast<uint8_t>(1 + r.below(12));
    s.Loop = static_cast<uint8_t>(r.below(s.Length));
    for (int i = 0; i < s.Length; ++i) {
        TSampleTick& t = s.Ticks[static_cast<size_t>(i)];
        t.ToneOffset = static_cast<int16_t>(r.chance(40) ? r.below(61) - 30 : 0);
        // The draw comes before the recipe's switch, so turning tone sums off leaves later draws
        // as they were. The slide direction below is drawn only when a slide is on, so
        // amplitudeSlides does shift them.
        t.ToneAccumulate = r.chance(25) && recipe.toneSums;
        t.Amplitude = static_cast<uint8_t>(r.below(16));
        t.AmplitudeSlide = r.chance(20) && recipe.amplitudeSlides;
        t.AmplitudeSlideUp = t.AmplitudeSlide && r.chance(50);
        t.EnvelopeOn = r.chance(40);
        t.ExtraAccumulate = r.chance(25);
        t.ExtraOffset = static_cast<int8_t>(r.chance(40) ? r.below(32) - 16 : 0);
        t.ToneOn = r.chance(85);
        t.NoiseOn = r.chance(25);
    }
}

void makeOrnament(TOrnament& o, Random& r)
{
    o.Length = 1 + r.below(8);
    o.Loop = r.below(o.Length);
    // One step in ten ranges over -50 to 49, the others over -12 to 12.
    for (int i = 0; i < o.Length; ++i)
        o.Steps[static_cast<size_t>(i)]
            = static_cast<int8_t>(r.chance(10) ? r.below(100) - 50 : r.below(25) - 12);
}

void makeCell(TChannelCell& c, Random& r, const ZxModuleRecipe& recipe)
{
    if (!r.chance(recipe.density))
        return;
    // Of ten kinds, 0 to 5 give a note, 6 a release and 7 to 9 neither, so the other fields also
    // occur without a note.
    const int kind = r.below(10);
    if (kind < 6)
        c.Note = static_cast<uint8_t>(r.chance(5) ? (r.chance(50) ? 0 : 95) : 24 + r.below(48));
    else if (kind == 6)
        c.Note = NoteRelease;
    if (r.chance(30))
        c.Sample = static_cast<uint8_t>(1 + r.below(4));
    if (r.chance(20))
        c.Ornament = static_cast<uint8_t>(r.below(4));
    if (r.chance(25))
        c.Volume = static_cast<uint8_t>(1 + r.below(15));
    if (r.chance(15))
        c.EnvelopeType = static_cast<uint8_t>(r.chance(30) ? 15 : 8 + r.below(7));
    if (r.chance(35)) {
        int command;
        // Redraws until the mask allows the command. The mask needs at least one bit among 1 to 6
        // and 9 to 11, or this never ends.
        do
            command = 1 + r.below(11);
        while (!(recipe.commands >> command & 1) || command == 7 || command == 8);
        c.Command = static_cast<uint8_t>(command);
        c.Delay = static_cast<uint8_t>(r.below(4));
        switch (command) {
        case 3:
            c.Parameter = static_cast<uint8_t>(1 + r.below(60));
            break;
        case 4:
        case 5:
            c.Parameter = static_cast<uint8_t>(r.below(6));
            break;
        case 6:
            c.Parameter = static_cast<uint8_t>(r.below(4) << 4 | r.below(4));
            break;
        case 11:
            c.Parameter = static_cast<uint8_t>(r.chance(10) ? 0 : 1 + r.below(5));
            break;
        default:
            c.Parameter = static_cast<uint8_t>(r.below(40));
            break;
        }
    }
}

} // namespace

std::unique_ptr<TModule> MakeZxTestModule(const ZxModuleRecipe& recipe)
{
    Random r(recipe.seed);
    auto m = NewModule();
    m->Title = "Test " + std::to_string(recipe.seed);
    m->Author = "Rig";
    m->FeaturesLevel = recipe.featuresLevel;
    m->ZelvikTrackerII = true;
    m->NoteTable = static_cast<uint8_t>(recipe.noteTable);
    m->Speed = static_cast<uint8_t>(recipe.speed);
    for (int s = 1; s <= 4; ++s)
        makeSample(m->ensureSample(s), r, recipe);
    for (int o = 1; o <= 3; ++o)
        makeOrnament(m->ensureOrnament(o), r);
    for (int p = 0; p < recipe.patterns; ++p) {
        TPattern& pat = m->ensurePattern(p);
        // Shortens the pattern by up to a third: 24 lines give 16 to 24.
        pat.Length = recipe.lines - r.below(recipe.lines / 3 + 1);
        uint8_t noise = 0;
        for (int i = 0; i < pat.Length; ++i) {
            TPatternLine& line = pat.Lines[static_cast<size_t>(i)];
            if (r.chance(15))
                noise = static_cast<uint8_t>(r.below(32));
            line.Noise = noise;
            line.Envelope = static_cast<uint16_t>(1 + r.below(600));
            for (TChannelCell& c : line.Channel)
                makeCell(c, r, recipe);
        }
    }
    // Sample 1 is where every channel starts: the song names it first.
    for (TChannelCell& c : m->ensurePattern(0).Lines[0].Channel) {
        // Written after the random fill, so it overrides a drawn note or sample and leaves the
        // cell's other fields alone.
        c.Note = static_cast<uint8_t>(36 + r.below(24));
        c.Sample = 1;
    }
    const int positions = recipe.patterns + 2;
    // The patterns run once in order, so each is played, and two random repeats follow.
    for (int i = 0; i < positions; ++i)
        m->Positions.Pattern[static_cast<size_t>(i)] = i < recipe.patterns ? i : r.below(recipe.patterns);
    m->Positions.Length = positions;
    m->Positions.Loop = r.below(positions);
    return m;
}

std::vector<uint8_t> CompileForZx(const TModule& m)
{
    std::vector<uint8_t> image;
    // A failed compile may leave bytes behind; clearing them lets callers test for empty.
    if (!CompilePT3Module(image, m))
        image.clear();
    return image;
}

} // namespace zk::test
