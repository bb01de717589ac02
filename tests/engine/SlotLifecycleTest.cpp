// Construction from the template element, preparation, evaluator binding and destruction.

#include "SlotTestSupport.h"

#include "effects/AllUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace slot_test;

// One element carries both sets of keys with different values, so a key read from the wrong set
// shows at once. The parameter counts differ as well, 4 for type 5 and 12 for type 8, which proves
// that the type read is the one that shapes the slot.
TEST (SlotConstruction, KeysFollowTheShortKeysFlag)
{
    auto element = std::make_unique<juce::XmlElement> ("FX");
    element->setAttribute ("A", 11);
    element->setAttribute ("B", 12);
    element->setAttribute ("C", 13);
    element->setAttribute ("D", 5);
    element->setAttribute ("ID_RK", 21);
    element->setAttribute ("ID_LV", 22);
    element->setAttribute ("ID_FX", 23);
    element->setAttribute ("ID_SG", 8);

    Engine_FX shortFx (element.get(), 44100.0, 0, true, nullptr);
    EXPECT_EQ (shortFx.rack_id, 11);
    EXPECT_EQ (shortFx.level_id, 12);
    EXPECT_EQ (shortFx.fx_id, 13);
    EXPECT_EQ (shortFx.unit_type, 5);
    EXPECT_EQ (shortFx.param_count, 4);

    Engine_FX longFx (element.get(), 44100.0, 0, false, nullptr);
    EXPECT_EQ (longFx.rack_id, 21);
    EXPECT_EQ (longFx.level_id, 22);
    EXPECT_EQ (longFx.fx_id, 23);
    EXPECT_EQ (longFx.unit_type, 8);
    EXPECT_EQ (longFx.param_count, 12);
}

// A key in the wrong case is treated as missing and the type falls back to 0; the slot is still
// built. The tags of the child elements follow another rule and are matched ignoring case.
TEST (SlotConstruction, AttributeNamesAreCaseSensitive)
{
    auto element = std::make_unique<juce::XmlElement> ("FX");
    element->setAttribute ("id_sg", 5);
    element->setAttribute ("d", 5);
    Engine_FX longFx (element.get(), 44100.0, 0, false, nullptr);
    EXPECT_EQ (longFx.unit_type, 0);
    Engine_FX shortFx (element.get(), 44100.0, 0, true, nullptr);
    EXPECT_EQ (shortFx.unit_type, 0);
}

// A null element acts like one without attributes: every id and the type read as 0, and type 0 is
// the delay, so its unit and six parameters exist.
TEST (SlotConstruction, NullElementGivesADelaySlotWithDefaults)
{
    Engine_FX fx (nullptr, 44100.0, 0, false, nullptr);
    EXPECT_EQ (fx.unit_type, 0);
    EXPECT_EQ (fx.rack_id, 0);
    EXPECT_EQ (fx.level_id, 0);
    EXPECT_EQ (fx.fx_id, 0);
    EXPECT_EQ (fx.param_count, 6);
    EXPECT_NE (fx.unit_Delay, nullptr);
    EXPECT_STREQ (param (fx, 0).SG_NAME, "Time:Delay");
    // Stays -1 until prepareToPlay stores a real block size.
    EXPECT_EQ (fx.block_size, -1);
    EXPECT_EQ (fx.sample_rate, 44100.0);
    EXPECT_TRUE (fx.compute_waveforms);
    EXPECT_EQ (fx.shared_value, 0.0);
    EXPECT_EQ (fx.get_post_count(), 0);
    // Evaluators are not made by the constructor; the entries stay null until
    // SG_Process_Construct_LEVEL_FX binds them.
    for (int k = 0; k < fx.param_count; ++k)
        EXPECT_EQ (fx.sg_proc[k], nullptr);
}

// The values lie just below the first type, just past the last one, 91, and far outside.
TEST (SlotConstruction, TypesOutsideTheRangeHaveNoParametersAndNoUnit)
{
    for (int type : { -1, 92, 1000 })
    {
        auto element = fx_element (type);
        Engine_FX fx (element.get(), 44100.0, 0, false, nullptr);
        EXPECT_EQ (fx.param_count, 0) << type;
        EXPECT_TRUE (fx.sg_list->empty()) << type;
        EXPECT_EQ (unit_pointer_count (fx), 0) << type;
        // Preparing and clearing must also work with no unit and no parameters, and the block size
        // is still stored.
        fx.prepareToPlay (48000.0, 64, 0, nullptr);
        fx.Clear_Buffers();
        EXPECT_EQ (fx.block_size, 64);
    }
}

// The last test of the file relies on these start values: creating a unit later puts the seen
// values and the step back to -1, but leaves midi_fx_last_value and the enabled flag as they are.
TEST (SlotConstruction, MidiFxWorkingFieldsStartUnset)
{
    auto element = fx_element (19);
    Engine_FX fx (element.get(), 44100.0, 0, false, nullptr);
    for (float v : fx.midi_fx_seen)
        EXPECT_EQ (v, -1.0f);
    EXPECT_EQ (fx.midi_fx_last_sent, -1);
    EXPECT_EQ (fx.midi_fx_controller, -1);
    EXPECT_EQ (fx.midi_fx_channel, -1);
    EXPECT_EQ (fx.midi_fx_step, -1);
    EXPECT_EQ (fx.midi_fx_last_value, -1.0f);
    EXPECT_FALSE (fx.midi_fx_enabled);
}

// The template's stored children overwrite the defaults; the on-switch mark, which has no stored
// form, survives; a child is found ignoring the case of its tag.
TEST (SlotConstruction, TemplateChildrenOverrideTheDefaults)
{
    auto element = fx_element (60);
    for (int k = 0; k < 16; ++k)
    {
        // One tag is written in lower case to prove that its child is still found; the loop below
        // checks parameter 3 like the others.
        auto* child = element->createNewChildElement (k == 3 ? "sg3" : "SG" + juce::String (k));
        child->setAttribute ("SG_NAME", "Stored " + juce::String (k));
        // Every child gets its own value, from 0.25 for the first to 0.40 for the last, so a child
        // applied to the wrong parameter is noticed.
        child->setAttribute ("SG_GUI_POS_DEFAULT", 0.25 + k * 0.01);
        child->setAttribute ("SG_UNIT", 10000 + k);
        child->setAttribute ("SG_GUI_X", 0.5);
        // Stored as 3 but expected as 0 below: the pencil mode is not taken over from the
        // template.
        child->setAttribute ("SG_PENCIL_MODE", 3);
    }
    Engine_FX fx (element.get(), 44100.0, 0, false, nullptr);
    ASSERT_EQ (fx.param_count, 16);
    for (int k = 0; k < 16; ++k)
    {
        const SG_DATA& d = param (fx, k);
        EXPECT_STREQ (d.SG_NAME, ("Stored " + juce::String (k)).toRawUTF8());
        // The attribute is written as a double and kept as a float, hence the tolerance.
        EXPECT_NEAR (d.SG_GUI_POS_DEFAULT, 0.25f + k * 0.01f, 1e-6f);
        EXPECT_EQ (d.SG_UNIT, 10000 + k);
        EXPECT_FLOAT_EQ (d.SG_GUI_X, 0.5f);
        EXPECT_EQ (d.SG_PENCIL_MODE, 0);
        // Attributes the child lacks read as their defaults, not as the slot's values.
        EXPECT_EQ (d.SG_GUI_SHOWS_AS, 0);
        EXPECT_FLOAT_EQ (d.SG_GUI_W, 0.1f);
    }
    EXPECT_TRUE (param (fx, 15).SG_IS_FX_ON_SWITCH);
}

// Children are matched by the exact tag, not by the number in it: "SG01" replaces neither
// parameter 0 nor parameter 1. Parameters with no match keep the names built from their own
// definition.
TEST (SlotConstruction, ParametersWithoutAChildKeepTheirDefinition)
{
    auto element = fx_element (0);
    // The parent element owns the child it returns, so nothing here has to free it.
    element->createNewChildElement ("SG1")->setAttribute ("SG_NAME", "Stored");
    element->createNewChildElement ("SG01")->setAttribute ("SG_NAME", "Leading zero");
    Engine_FX fx (element.get(), 44100.0, 0, false, nullptr);
    EXPECT_STREQ (param (fx, 0).SG_NAME, "Time:Delay");
    EXPECT_STREQ (param (fx, 1).SG_NAME, "Stored");
    EXPECT_STREQ (param (fx, 2).SG_NAME, "Dry/Wet:Delay");
}

// The flag that selects the slot's own keys also selects those of its children, so the element and
// the constructor must both be given true.
TEST (SlotConstruction, ShortKeyChildrenAreReadWithShortKeys)
{
    auto element = fx_element (5, 1, 2, 3, true);
    auto* child = element->createNewChildElement ("SG2");
    child->setAttribute ("PD", 25000); // 0.25 in hundred-thousandths
    child->setAttribute ("E", "Short");
    Engine_FX fx (element.get(), 44100.0, 0, true, nullptr);
    EXPECT_STREQ (param (fx, 2).SG_NAME, "Short");
    EXPECT_FLOAT_EQ (param (fx, 2).SG_GUI_POS_DEFAULT, 0.25f);
}

// Tests both ends: param_count is the first index past the last parameter, and -1 lies before the
// first.
TEST (SlotParameters, IndexOutsideTheCountLeavesTheShapeGeneratorAlone)
{
    auto element = fx_element (0, 9, 9, 9);
    Engine_FX fx (element.get(), 44100.0, 0, false, nullptr);
    SG fresh;
    SG probe;
    fx.SG_Init_param (&probe, fx.param_count);
    fx.SG_Init_param (&probe, -1);
    // Comparing raw bytes also covers fields that no test names. It depends on two fresh SG
    // objects being identical byte for byte, padding included.
    EXPECT_EQ (std::memcmp (probe.data, fresh.data, sizeof (SG_DATA)), 0);
}

TEST (SlotEvaluators, BindingFillsTheListAndEveryEntry)
{
    // Declared outside the inner scope so that it outlives the slot; the size check after the
    // scope needs the list to be still there.
    EvaluatorList evaluators;
    {
        auto element = fx_element (62);
        Engine_FX fx (element.get(), 44100.0, 0, false, nullptr);
        fx.SG_Process_Construct_LEVEL_FX (&evaluators.list, nullptr);
        ASSERT_EQ ((int) evaluators.list.size(), fx.param_count);
        for (int k = 0; k < fx.param_count; ++k)
            EXPECT_EQ (fx.sg_proc[k], evaluators.list[(size_t) k]);

        // A rebuild replaces the references; the previous set stays the list's.
        fx.SG_Process_Construct_LEVEL_FX (&evaluators.list, nullptr);
        // Binding appends and does not replace: type 62 has 12 parameters, so the second set takes
        // entries 12..23 and sg_proc[k] must point to entry 12 + k.
        ASSERT_EQ ((int) evaluators.list.size(), 2 * fx.param_count);
        for (int k = 0; k < fx.param_count; ++k)
            EXPECT_EQ (fx.sg_proc[k], evaluators.list[(size_t) (fx.param_count + k)]);
    }
    // The slot is gone; its evaluators are still owned by the list (freed by EvaluatorList).
    EXPECT_EQ (evaluators.list.size(), 24u);
}

// The prepared rate differs from the one given at construction, so a shape generator that was
// passed over would still show 44100 and fail.
TEST (SlotPreparation, SetsBlockSizeAndEveryShapeGeneratorsRate)
{
    auto element = fx_element (62);
    Engine_FX fx (element.get(), 44100.0, 0, false, nullptr);
    fx.prepareToPlay (96000.0, 64, 0, nullptr);
    EXPECT_EQ (fx.block_size, 64);
    EXPECT_EQ (fx.sample_rate, 96000.0);
    for (int k = 0; k < fx.param_count; ++k)
    {
        EXPECT_EQ (param (fx, k).sample_rate, 96000.0);
        EXPECT_EQ (param (fx, k).block_length, 64);
    }
}

// A loud block with feedback leaves the Hilbert phaser's fed-back sample non-zero; its reset, and
// nothing else in a preparation, zeroes it.
void prime_phaser_feedback (vad::pi::phase1::Phaser& unit)
{
    // Without this the reset check would prove nothing, since a unit at rest already holds a zero
    // there.
    std::vector<float> l (64), r (64), ol (64), orr (64);
    for (int i = 0; i < 64; ++i)
        l[(size_t) i] = r[(size_t) i] = (i % 2 == 0) ? 0.9f : -0.7f;
    // The info structure below only points to these arrays and to the event, so they have to stay
    // alive until process_block returns.
    const float* in[2] = { l.data(), r.data() };
    float* out[2] = { ol.data(), orr.data() };
    const auto fdbk = vad::piapi::EventTs::make_param (0, vad::pi::phase1::Param_FDBK_LEVEL, 0.8f);
    const vad::piapi::EventTs* events[1] = { &fdbk };
    vad::piapi::ProcInfo p;
    p.in_buf_arr = in;
    p.out_buf_arr = out;
    p.nbr_in_chn = 2;
    p.nbr_out_chn = 2;
    p.nbr_spl = 64;
    p.evt_arr = events;
    p.nbr_evt = 1;
    unit.process_block (p);
    // A failed ASSERT in a helper leaves only the helper; the calling test goes on, with the
    // failure recorded.
    ASSERT_NE (unit.use_voice (0).get_fdbk_state(), 0.0f);
}

// Looks at the first voice alone, and means something only straight after prime_phaser_feedback
// has made that value non-zero.
bool phaser_was_reset (const vad::pi::phase1::Phaser& unit)
{
    return unit.use_voice (0).get_fdbk_state() == 0.0f;
}

// The unit is reset by its wrapper's constructor and by the rate change that ends the creation;
// a preparation re-applies the rate only when the rate or the block-length value changed.
TEST (SlotPreparation, ReappliesOnlyWhenRateOrBlockLengthChanged)
{
    auto element = fx_element (79);
    Engine_FX fx (element.get(), 44100.0, 0, false, nullptr);
    // Taken once and used through all the steps, so it depends on prepareToPlay keeping the same
    // unit object.
    vad::pi::phase1::Phaser& unit = *fx.wrap_Phaser->unit;
    EXPECT_EQ (unit.get_state(), 1);
    EXPECT_EQ (unit.get_sample_freq(), 44100.0f);

    struct Step { double rate; int block, max_block; bool resets; };
    // The steps build on each other. The first repeats the rate and the 0 of the constructor, and
    // the new block size alone resets nothing; the second changes the rate; the third changes only
    // the block size, again without effect; the fourth raises the last value from 0 to 512 and
    // resets at an unchanged rate.
    const Step steps[] = { { 44100.0, 64, 0, false }, { 48000.0, 64, 0, true }, { 48000.0, 32, 0, false },
                           { 48000.0, 64, 512, true } };
    for (const Step& st : steps)
    {
        // Repeated for each step, because a reset leaves a zero behind that would pass for another
        // reset in the next one.
        prime_phaser_feedback (unit);
        fx.prepareToPlay (st.rate, st.block, st.max_block, nullptr);
        EXPECT_EQ (phaser_was_reset (unit), st.resets) << st.rate << " " << st.block << " " << st.max_block;
        EXPECT_EQ (unit.get_sample_freq(), (float) st.rate);
        // The unit's own limit stays 64 in every step, even when the slot is given 512, which it
        // keeps in max_block.
        EXPECT_EQ (unit.get_max_block_len(), 64);
        EXPECT_EQ (fx.block_size, st.block);
    }
    EXPECT_EQ (fx.max_block, 512);
}

// The lower limit is inclusive: 1999 is replaced while 2000 is kept. NaN compares false with
// everything, so a plain test for "below 2000" would let it through. Slot and unit must both end
// with the applied rate.
TEST (SlotPreparation, RequestedRatesBelow2000OrNotFiniteBecome44100)
{
    struct Case { double requested, applied; };
    const Case cases[] = { { 1000.0, 44100.0 }, { 1999.0, 44100.0 }, { 2000.0, 2000.0 }, { 8000.0, 8000.0 },
                           { 192000.0, 192000.0 }, { std::numeric_limits<double>::quiet_NaN(), 44100.0 },
                           { std::numeric_limits<double>::infinity(), 44100.0 }, { -48000.0, 44100.0 } };
    for (const auto& c : cases)
    {
        auto element = fx_element (62);
        Engine_FX fx (element.get(), 44100.0, 0, false, nullptr);
        fx.set_Samplerate (c.requested, 0);
        EXPECT_EQ (fx.sample_rate, c.applied) << c.requested;
        EXPECT_EQ (fx.wrap_Delay->unit->get_sample_freq(), (float) c.applied) << c.requested;
    }
}

// The delay line holds 8 samples for each unit of rate, 44100 x 8 = 352800. Sized from the
// requested 1000 it would have only 8000, so the rate must be corrected before the unit is
// created.
TEST (SlotPreparation, ConstructionRateBelow2000IsAppliedAs44100)
{
    Engine_FX fx (nullptr, 1000.0, 0, false, nullptr);
    EXPECT_EQ (fx.sample_rate, 44100.0);
    EXPECT_EQ (fx.unit_Delay->sample_rate, 44100.0);
    EXPECT_EQ (fx.unit_Delay->line_length, 352800);
}

TEST (SlotUnits, FreezeMachineTypesUseTheirOwnPointers)
{
    auto e16 = fx_element (16);
    auto e91 = fx_element (91);
    // Held by pointer so that it can be destroyed while the other slot lives on.
    auto vevodave = std::make_unique<Engine_FX> (e16.get(), 48000.0, 0, false, nullptr);
    Engine_FX machine (e91.get(), 48000.0, 0, false, nullptr);
    EXPECT_NE (vevodave->unit_Vevodave, nullptr);
    EXPECT_EQ (vevodave->wrap_FreezeMachine, nullptr);
    EXPECT_NE (machine.wrap_FreezeMachine, nullptr);
    EXPECT_EQ (machine.unit_Vevodave, nullptr);
    // The remaining checks come after this on purpose: the other slot's unit must keep its rate
    // and active state once the first one is gone.
    vevodave.reset();
    EXPECT_EQ (machine.wrap_FreezeMachine->master->get_sample_freq(), 48000.0f);
    EXPECT_EQ (machine.wrap_FreezeMachine->master->get_state(), vad::piapi::PluginInterface::State_ACTIVE);
}

// Neither the constructor nor a later preparation may create a unit for these types, yet the slot
// still stores the new rate.
TEST (SlotUnits, TypesWithoutAUnitCreateNothing)
{
    for (int type : { 14, 19, 20, 21, 40, 59 })
    {
        auto element = fx_element (type);
        Engine_FX fx (element.get(), 44100.0, 0, false, nullptr);
        EXPECT_EQ (unit_pointer_count (fx), 0) << type;
        EXPECT_FALSE (Engine_FX::type_has_unit (type));
        fx.prepareToPlay (96000.0, 64, 0, nullptr);
        EXPECT_EQ (fx.sample_rate, 96000.0);
        EXPECT_EQ (unit_pointer_count (fx), 0) << type;
    }
}

// A slot prepared while its unit member is empty creates the unit at the prepared rate; the
// creation resets the "MIDI FX" working fields but keeps the last sent value and the output flag.
TEST (SlotPreparation, CreatesAMissingUnitAndResetsTheMidiFxFields)
{
    auto element = fx_element (0);
    Engine_FX fx (element.get(), 44100.0, 0, false, nullptr);
    delete fx.unit_Delay;
    // The pointer must be cleared after the delete: preparation creates a unit only for an empty
    // member, and a stale pointer would be used and then deleted again with the slot.
    fx.unit_Delay = nullptr;
    // These four values all differ from the start values, so a field that is reset can be told
    // from one that is kept.
    fx.midi_fx_seen[3] = 0.5f;
    fx.midi_fx_step = 4;
    fx.midi_fx_last_value = 0.25f;
    fx.midi_fx_enabled = true;

    fx.prepareToPlay (96000.0, 64, 0, nullptr);
    ASSERT_NE (fx.unit_Delay, nullptr);
    EXPECT_EQ (fx.unit_Delay->sample_rate, 96000.0);
    // 96000 x 8 = 768000; a unit created at the constructor's 44100 would have 352800.
    EXPECT_EQ (fx.unit_Delay->line_length, 768000);
    EXPECT_EQ (fx.midi_fx_seen[3], -1.0f);
    EXPECT_EQ (fx.midi_fx_step, -1);
    EXPECT_EQ (fx.midi_fx_last_value, 0.25f);
    EXPECT_TRUE (fx.midi_fx_enabled);
}
