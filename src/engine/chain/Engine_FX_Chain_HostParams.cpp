#include "engine/chain/Engine_FX_Chain.h"
#include "engine/chain/PresetLocks.h"

#include "engine/chain/HostParamWriter.h"
#include "engine/chain/KALB_HOST_PARAM.h"
#include "labels/KALB_Labels.h"
#include "modulation/SG.h"
#include "files/DataFolders.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr int user_lock_flag_count = kUserLockFlags;
// A preset load keeps a choice value that the host changed within this many milliseconds.
constexpr juce::uint32 host_change_keep_ms = 10000;
// Message code telling the editor the Flux scale mask and the centre note.
constexpr int code_flux_scale_changed = kPostFluxScale;
// Message code asking the editor to refresh the front panel after a load.
constexpr int code_panel_refresh = kPostPanelRefresh;

bool is_choice_routed (const KALB_HOST_PARAM& record)
{
    return record.choice;
}

// Value 0..1 of step j of n equal steps, the ends exact.
float step_value (int j, int n)
{
    if (n < 1)
        return 0.0f;
    j = juce::jlimit (0, n - 1, j);
    if (j == n - 1)
        return 1.0f;
    if (j == 0)
        return 0.0f;
    return (float) j * (1.0f / (float) (n - 1));
}

float limit_01 (float v)
{
    if (! (v > 0.0f)) // NaN gives 0
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// The host's current value of a record, 0..1; false without a parameter object.
bool read_host_value (const KALB_HOST_PARAM& record, float& v)
{
    if (is_choice_routed (record))
    {
        if (record.choice_parameter != nullptr)
            v = step_value (record.choice_parameter->getIndex(), record.choice_count);
        else if (record.float_parameter != nullptr) // fewer than two choices: a float object, a fixed value
            v = step_value (record.choice_count - 1, record.choice_count);
        else
            return false;
        return true;
    }
    if (record.float_parameter == nullptr)
        return false;
    v = limit_01 (record.float_parameter->getNormalisableRange().convertTo0to1 (record.float_parameter->get()));
    return true;
}

// Half a step of what the host reads: a value nearer than this to the host's reads as the same.
float half_step (const KALB_HOST_PARAM& record)
{
    if (record.choice_parameter != nullptr)
        return record.choice_count > 1 ? 0.5f / (float) (record.choice_count - 1) : 0.5f;
    if (record.float_parameter != nullptr)
    {
        const auto& range = record.float_parameter->getNormalisableRange();
        const float span = range.end - range.start;
        return span > 0.0f && range.interval > 0.0f ? 0.5f * range.interval / span : 0.0f;
    }
    return 0.0f;
}

SG* master_at (std::vector<SG*>* masters, int position)
{
    if (masters == nullptr || position < 0 || position >= (int) masters->size())
        return nullptr;
    return (*masters)[(size_t) position];
}


// Number of a multi-button knob's choices from its panel parameters, or -2 when none can be
// worked out.
int multi_button_count (const SG_DATA& d)
{
    if (d.SG_GUI_SHOWS_AS != 2 && d.SG_GUI_SHOWS_AS != 3)
        return -2;
    float p15 = d.FFX_PARAM[15], p16 = d.FFX_PARAM[16], p17 = d.FFX_PARAM[17];
    if (d.FFX_PARAM[20] > 0.5f)
    {
        p15 *= 10.0f;
        p16 *= 10.0f;
        p17 *= 10.0f;
    }
    // Values that are not finite or too large for a count cannot be worked out.
    for (float p : { p15, p16, p17 })
        if (! std::isfinite (p) || std::abs (p) > 1000.0f)
            return -2;
    const int n = ((int) std::floor (9.0f * p16) + 1) * ((int) std::floor (9.0f * p17) + 1)
                  + (int) std::floor (9.0f * p15);
    return n >= 2 ? n : -2;
}

int default_choice_index (float d, int n)
{
    if (n < 1)
        return 0;
    if (d >= 1.0f)
        return n - 1;
    if (! (d > 0.0f))
        return 0;
    const float scaled = (0.5f / (float) (n - 1) + d) * (float) (n - 1);
    return juce::jlimit (0, n - 1, (int) std::floor (scaled));
}
} // namespace

KALB_HOST_PARAM* Engine_FX_Chain::HOST_PARAM_get_HOST_PARAM_from_MASTER_SG (SG* knob, int position)
{
    if (knob == nullptr || knob->data == nullptr)
        return nullptr;
    SG_DATA& d = *knob->data;
    const int hostIndex = d.SG_VPG[KALB_VPG_VST];
    if (hostIndex == -1)
        return nullptr;

    const juce::String name = KALB_HOST_PARAM_name_from_label (d.SG_FINAL_LABEL, SG_TEXT_SIZE);
    const juce::ParameterID identifier (KALB_HOST_PARAM_identifier (hostIndex), 1);
    const int code = d.SG_UNIT;

    int n = KALB_HOST_PARAM_choice_count_for_code (code);
    const bool choiceKind = n != 0;
    if (n == -1)
        n = multi_button_count (d);

    if (choiceKind && (d.SG_GUI_SHOWS_AS == 2 || d.SG_GUI_SHOWS_AS == 3) && d.SG_GUI_POS_DEFAULT != 0.0f
        && d.SG_GUI_POS_DEFAULT != 1.0f)
    {
        if (SG* live = get_SG (d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG))
            live->data->SG_GUI_POS_DEFAULT = 0.0f;
    }

    auto* record = new KALB_HOST_PARAM();
    record->host_index = hostIndex;
    record->master_position = position;
    name.copyToUTF8 (record->name, KALB_HOST_PARAM::kNameSize);

    if (choiceKind)
    {
        record->choice = true;
        record->choice_count = n;
    }

    if (choiceKind && n >= 2)
    {
        juce::StringArray choices;
        if (code == 51)
        {
            for (int k = 1; k <= n; ++k)
                choices.add (juce::String (k));
        }
        else
        {
            for (int k = 0; k < n; ++k)
            {
                juce::String text;
                UNIT_get_LABEL (false, text, code, step_value (k, n));
                choices.add (text);
            }
        }
        record->choice_parameter = new juce::AudioParameterChoice (identifier, name, choices,
                                                                   default_choice_index (d.SG_GUI_POS_DEFAULT, n));
        return record;
    }

    // A float parameter; a choice kind with fewer than two choices is published this way too,
    // since a choice object needs at least two choices, and keeps its choice routing.
    if (! choiceKind)
        record->follow_tag = KALB_HOST_PARAM_find_tag (d.SG_FINAL_LABEL, SG_TEXT_SIZE, ":HASFOL:") != nullptr;
    const int entry = (code >= 0 && code < KALB_VALUE_KIND_COUNT) ? code : 7;
    record->float_parameter = new juce::AudioParameterFloat (
        identifier, name, juce::NormalisableRange<float> (0.0f, 100.0f, 0.01f), 100.0f * d.SG_GUI_POS_DEFAULT,
        juce::AudioParameterFloatAttributes()
            .withCategory (juce::AudioProcessorParameter::genericParameter)
            .withStringFromValueFunction (valueToKALB_UNIT[entry]));
    return record;
}

void Engine_FX_Chain::HOST_PARAM_create_vector()
{
    if (host_parameters != nullptr || MASTER_SG_LIST == nullptr)
        return;
    host_parameters = new std::vector<KALB_HOST_PARAM*>();
    owns_host_parameters = true;
    host_parameters->reserve (MASTER_SG_LIST->size());

    for (int i = 0; i < (int) MASTER_SG_LIST->size(); ++i)
    {
        SG* node = (*MASTER_SG_LIST)[(size_t) i];
        if (node == nullptr || node->data->SG_VPG[KALB_VPG_VST] == -1)
            continue;
        // Identifiers must be unique: a repeated host index is published once, for its first knob.
        const int hostIndex = node->data->SG_VPG[KALB_VPG_VST];
        const bool repeated = std::any_of (host_parameters->begin(), host_parameters->end(),
                                           [hostIndex] (const KALB_HOST_PARAM* r) { return r->host_index == hostIndex; });
        if (repeated)
            continue;
        if (auto* record = HOST_PARAM_get_HOST_PARAM_from_MASTER_SG (node, i))
            host_parameters->push_back (record);
    }

    std::stable_sort (host_parameters->begin(), host_parameters->end(),
                      [] (const KALB_HOST_PARAM* a, const KALB_HOST_PARAM* b) { return a->host_index < b->host_index; });
}

void Engine_FX_Chain::HOST_PARAM_link_to_master_list()
{
    if (host_parameters == nullptr)
        HOST_PARAM_create_vector();
    if (host_parameters == nullptr || MASTER_SG_LIST == nullptr)
        return;

    for (int j = 0; j < (int) MASTER_SG_LIST->size(); ++j)
    {
        SG* node = (*MASTER_SG_LIST)[(size_t) j];
        if (node == nullptr || node->data->SG_VPG[KALB_VPG_VST] == -1)
            continue;
        for (int k = 0; k < (int) host_parameters->size(); ++k)
        {
            const KALB_HOST_PARAM* record = (*host_parameters)[(size_t) k];
            if (record != nullptr && record->master_position == j)
            {
                KALB_HOST_PARAM_position_of (*node->data) = k;
                break;
            }
        }
    }
}

// Steps shared by the per-block routing and the morph read: the master knob and its live node
// take the value; a changed live node asks for a preparation and shows its new label.
void Engine_FX_Chain::HOST_PARAM_route_to_knob (SG* master, float v)
{
    SG_DATA& m = *master->data;
    m.SG_GUI_POS_CURRENT_IN = v;
    if (m.ID_LV < 0)
        return;
    SG* live = get_SG (m.ID_RK, m.ID_LV, m.ID_FX, m.ID_SG);
    if (live == nullptr)
        return;
    SG_DATA& l = *live->data;
    l.SGC_GUI_CURRENT_IN[SG_PORT_IN] = v;
    l.value_set = false;
    if (l.SG_GUI_POS_CURRENT_IN != v)
    {
        prepare_request = true;
        l.SG_GUI_POS_CURRENT_IN = v;
        Send_Label_Value_for_this_sg (live, false, false);
    }
}

void Engine_FX_Chain::HOST_PARAM_update_from_host (bool force, bool playing, bool)
{
    if (host_parameters == nullptr)
        return;

    for (auto* record : *host_parameters)
    {
        if (record == nullptr)
            continue;
        float v = 0.0f;
        if (! read_host_value (*record, v))
            continue;
        if (v == record->last_value && ! force)
            continue;

        record->last_value = v;
        // Only the host's own changes count as the host's: a value the plug-in wrote (a panel edit,
        // a MIDI switch) leaves the record of recent host changes as it was.
        if (! KALB_HOST_PARAM_WRITER::take_plugin_change (*record))
        {
            record->host_change_set = playing;
            record->last_host_change = playing ? host_param_millisecond_clock() : 0;
        }

        SG* master = master_at (MASTER_SG_LIST, record->master_position);
        if (master == nullptr)
            continue;

        if (! is_choice_routed (*record) && shape_editor_open)
        {
            if (const char* tag = KALB_HOST_PARAM_find_tag (master->data->SG_FINAL_LABEL, SG_TEXT_SIZE, "MORPHMENUSRC"))
            {
                // atoi stops at the ":" that ends the number.
                const int n = std::atoi (tag + 12);
                if (n >= 1 && n <= 8)
                    ++morph_source_counters[n - 1];
            }
        }

        HOST_PARAM_route_to_knob (master, v);

        if (is_choice_routed (*record) && master->data->ID_LV == 17 && master->data->ID_SG == 0)
        {
            int note = 0;
            for (SG* entry : *MASTER_SG_LIST)
            {
                if (entry == nullptr || entry->data->excluded)
                    continue;
                const SG_DATA& e = *entry->data;
                if (e.ID_RK == 0 && e.ID_LV == 16 && e.ID_FX == 0 && e.ID_SG == 0)
                {
                    const float in = e.SG_GUI_POS_CURRENT_IN;
                    if (in >= 1.0f)
                        note = 127;
                    else if (! (in > 0.0f))
                        note = 0;
                    else
                        note = juce::jlimit (0, 127, (int) std::floor ((in + 1.0f / 254.0f) * 127.0f));
                    break;
                }
            }
            ___POST (false, code_flux_scale_changed, false, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, get_OSTREL_Scale(), note, 0,
                     nullptr, nullptr);
        }
    }
}

void Engine_FX_Chain::HOST_PARAM_settle_followed_values (bool tell_host)
{
    if (host_parameters == nullptr)
        return;
    for (auto* record : *host_parameters)
    {
        if (record == nullptr || (record->choice && record->choice_parameter == nullptr))
            continue; // a single fixed choice never moves
        auto* parameter = record->get_parameter();
        SG* master = master_at (MASTER_SG_LIST, record->master_position);
        if (parameter == nullptr || master == nullptr || master->data->ID_LV < 0)
            continue;
        const SG_DATA& m = *master->data;
        SG* live = get_SG (m.ID_RK, m.ID_LV, m.ID_FX, m.ID_SG);
        if (live == nullptr || live->data->CONNECTED_TO_PARENT_SG == -1)
            continue;
        const float v = limit_01 (live->data->SG_GUI_POS_CURRENT_IN);
        float host = 0.0f;
        // A host value the blocks have not routed yet wins: the next block takes it.
        if (! read_host_value (*record, host) || host != record->last_value
            || std::abs (host - v) <= half_step (*record))
            continue;
        if (! tell_host)
        {
            HOST_PARAM_route_to_knob (master, host);
            continue;
        }
        KALB_HOST_PARAM_WRITER::set (*record, v);
        // What the host reads now counts as routed: the next block leaves the knob where it is.
        read_host_value (*record, host);
        KALB_HOST_PARAM_WRITER::note_routed (*record, host);
        master->data->SG_GUI_POS_CURRENT_IN = v;
    }
}

float Engine_FX_Chain::get_HOST_PARAM_shape_morph (int position)
{
    if (host_parameters == nullptr)
        return 0.5f;
    for (auto* record : *host_parameters)
    {
        if (record == nullptr || record->master_position != position)
            continue;
        if (is_choice_routed (*record) || record->float_parameter == nullptr)
            return 0.5f;
        const float v = limit_01 (
            record->float_parameter->getNormalisableRange().convertTo0to1 (record->float_parameter->get()));
        record->last_value = v;
        if (SG* master = master_at (MASTER_SG_LIST, record->master_position))
            HOST_PARAM_route_to_knob (master, v);
        return v;
    }
    return 0.5f;
}

void Engine_FX_Chain::HOST_PARAM_init_all_values_before_preset_Load()
{
    if (host_parameters == nullptr)
        return;

    bool userFlags[user_lock_flag_count] = {};
    bool userFlagsRead = false;

    for (auto* record : *host_parameters)
    {
        if (record == nullptr || record->get_parameter() == nullptr)
            continue;
        SG* entry = master_at (MASTER_SG_LIST, record->master_position);
        if (entry == nullptr)
            continue;
        SG_DATA& e = *entry->data;

        if (value_lock_mode >= 0 && value_lock_mode <= 2 && KALB_lock_set_protects (value_lock_mode, e.SG_VPG[KALB_VPG_LOCK]))
            continue;
        if (value_lock_mode == 3 && record->master_position < user_lock_flag_count)
        {
            if (! userFlagsRead)
            {
                _VEXO_get_all_lock_user (userFlags);
                userFlagsRead = true;
            }
            if (userFlags[record->master_position])
                continue;
        }

        SG* live = get_SG (e.ID_RK, e.ID_LV, e.ID_FX, e.ID_SG);
        if (live == nullptr)
            continue;
        const float d = e.SG_GUI_POS_DEFAULT;
        for (SG_DATA* target : { live->data, &e })
        {
            target->SG_GUI_POS_CURRENT_IN = d;
            if (is_choice_routed (*record))
                target->SG_GUI_POS_CURRENT_OUT = target->SG_GUI_POS_FOLLOW_OUT = d;
        }
    }
}

void Engine_FX_Chain::HOST_PARAM_update_all_values_after_preset_Load (bool hostRestore)
{
    Clear_Buffer_After_Load_Preset();

    if (host_parameters != nullptr)
    {
        const juce::uint32 now = host_param_millisecond_clock();
        for (auto* record : *host_parameters)
        {
            if (record == nullptr)
                continue;
            SG* entry = master_at (MASTER_SG_LIST, record->master_position);
            SG* live = entry != nullptr ? get_SG (entry->data->ID_RK, entry->data->ID_LV, entry->data->ID_FX,
                                                  entry->data->ID_SG)
                                        : nullptr;

            if (hostRestore)
            {
                // The record of recent host changes starts afresh.
                record->host_change_set = false;
                record->last_host_change = 0;
            }

            const bool hostChangedRecently = is_choice_routed (*record) && record->host_change_set
                                             && now - record->last_host_change < host_change_keep_ms;
            float host = 0.0f;
            if (hostChangedRecently)
            {
                // The host's value stays, in the knob and the tree alike: the state saved next holds
                // what the host shows.
                if (live != nullptr && read_host_value (*record, host))
                {
                    HOST_PARAM_route_loaded_value (entry, host);
                    KALB_HOST_PARAM_WRITER::note_routed (*record, host);
                }
                continue;
            }

            const float value = live != nullptr ? live->data->SG_GUI_POS_CURRENT_IN : 0.0f;
            // The host hears every value as a change of the plug-in's.
            KALB_HOST_PARAM_WRITER::set (*record, value);
            if (live == nullptr)
            {
                record->last_value = -1.0f; // routed again by the next block
                continue;
            }
            // The value goes to the knob, ports included, as a host change would, and counts as
            // routed, so no later block or drive puts an older value back. A preset load routes what
            // the host reads back (on its steps), as the block after it always did; a restore keeps
            // the exact values of the state, so a state read back is the one restored.
            const bool readBack = read_host_value (*record, host);
            HOST_PARAM_route_loaded_value (entry, hostRestore || ! readBack ? value : host);
            if (readBack)
                KALB_HOST_PARAM_WRITER::note_routed (*record, host);
        }
    }

    HOST_PARAM_send_all_value_labels();

    if (SG_LIST != nullptr)
        for (SG* node : *SG_LIST)
            if (node != nullptr)
                node->data->changed = node->data->morph_changed = true;

    ___POST (false, code_panel_refresh, false, -1, -1, -1, -1, 0.0f, 0.0f, 0.0f, 0, 0, 0, nullptr, nullptr);

    warm_up_pulses_left = 3;
    warm_up_timer = std::min (warm_up_timer, 0.017);
    active_list_time = 0;
    Wake_Up_GUI();
}

void Engine_FX_Chain::HOST_PARAM_route_loaded_value (SG* master, float v)
{
    HOST_PARAM_route_to_knob (master, v);
    // The load wrote the node before, so the routing saw no change: the evaluators still hold the
    // values they were prepared with and are prepared again.
    prepare_request = true;
}

void Engine_FX_Chain::HOST_PARAM_send_all_value_labels()
{
    if (MASTER_SG_LIST == nullptr)
        return;
    auto is_choice_knob = [this] (int position)
    {
        if (host_parameters != nullptr)
            for (const auto* record : *host_parameters)
                if (record != nullptr && record->master_position == position)
                    return is_choice_routed (*record);
        return false;
    };
    for (int position = 0; position < (int) MASTER_SG_LIST->size(); ++position)
    {
        const SG* entry = (*MASTER_SG_LIST)[(size_t) position];
        if (entry == nullptr || entry->data->excluded)
            continue;
        const SG_DATA& e = *entry->data;
        const char lead = e.SG_FINAL_LABEL[0];
        if (lead != '+' && lead != '*' && ! is_choice_knob (position))
            continue;
        SG* live = get_SG (e.ID_RK, e.ID_LV, e.ID_FX, e.ID_SG);
        if (live == nullptr)
            continue;
        live->data->label_repeat_count = 0; // a repeated text goes out too: the panel may hold another
        Send_Label_Value_for_this_sg (live, lead == '*', false);
    }
}

void Engine_FX_Chain::HOST_PARAM_write_unstored_values (juce::XmlElement& presetData)
{
    if (host_parameters == nullptr)
        return;
    for (auto* record : *host_parameters)
    {
        SG* entry = record != nullptr ? master_at (MASTER_SG_LIST, record->master_position) : nullptr;
        if (entry == nullptr || entry->data == nullptr || entry->data->SG_VPG[KALB_VPG_PRESET] != -1)
            continue;
        const SG_DATA& e = *entry->data;
        SG* live = get_SG (e.ID_RK, e.ID_LV, e.ID_FX, e.ID_SG);
        if (live == nullptr || live->data == nullptr)
            continue;
        presetData.setAttribute ("HV" + juce::String (record->host_index),
                                 juce::roundToInt (limit_01 (live->data->SG_GUI_POS_CURRENT_IN) * 100000.0f));
    }
}

void Engine_FX_Chain::HOST_PARAM_read_unstored_values (const juce::XmlElement& presetData)
{
    if (host_parameters == nullptr)
        return;
    for (auto* record : *host_parameters)
    {
        SG* entry = record != nullptr ? master_at (MASTER_SG_LIST, record->master_position) : nullptr;
        if (entry == nullptr || entry->data == nullptr || entry->data->SG_VPG[KALB_VPG_PRESET] != -1)
            continue;
        const auto key = "HV" + juce::String (record->host_index);
        if (! presetData.hasAttribute (key))
            continue;
        const float v = limit_01 ((float) presetData.getIntAttribute (key) / 100000.0f);
        SG_DATA& e = *entry->data;
        SG* live = get_SG (e.ID_RK, e.ID_LV, e.ID_FX, e.ID_SG);
        if (live == nullptr || live->data == nullptr)
            continue;
        live->data->SG_GUI_POS_CURRENT_IN = v;
        e.SG_GUI_POS_CURRENT_IN = v;
        prepare_request = true;
    }
}
