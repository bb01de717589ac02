// The slot's lifecycle: construction from the template, preparation, the rate frame, evaluator
// binding and destruction. The per-type parts live in Engine_FX_Params.cpp (parameters),
// Engine_FX_Units.cpp (creation and deletion) and Engine_FX_Rate.cpp (rate change and clearing).

#include "engine/slot/Engine_FX.h"

#include "modulation/SG.h"
#include "modulation/SG_Processor.h"

#include <cmath>

namespace
{
// An integer attribute of the element, 0 when the element is null or lacks it (names compared
// case-sensitively, as juce does).
int read_id (const juce::XmlElement* element, const char* name)
{
    if (element == nullptr || ! element->hasAttribute (name))
        return 0;
    return element->getIntAttribute (name, 0);
}

// The first child whose tag equals `name` ignoring case, or null.
juce::XmlElement* find_child_ignoring_case (juce::XmlElement* element, const juce::String& name)
{
    for (auto* child : element->getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name))
            return child;
    return nullptr;
}

// The one place where the slot creates an evaluator for a shape generator.
SG_Processor* make_evaluator (SG* sg, fast_Bezier* curves)
{
    return new SG_Processor (sg, curves);
}
} // namespace

Engine_FX::Engine_FX (juce::XmlElement* element, double sampleRate, int blockLength, bool shortKeys,
                      fast_Bezier* curves)
{
    rack_id = read_id (element, shortKeys ? "A" : "ID_RK");
    level_id = read_id (element, shortKeys ? "B" : "ID_LV");
    fx_id = read_id (element, shortKeys ? "C" : "ID_FX");
    unit_type = read_id (element, shortKeys ? "D" : "ID_SG");

    compute_waveforms = true;
    sample_rate = -1.0;
    block_size = -1;
    max_block = 0;
    midi_fx_last_value = -1.0f;
    midi_fx_enabled = false;
    for (auto& v : midi_fx_seen)
        v = -1.0f;

    param_count = (unit_type >= 0 && unit_type < FX_UNIT_TYPE_COUNT) ? FX_PARAM_COUNT[unit_type] : 0;
    try
    {
        sg_list = new std::vector<SG*>();
        sg_list->reserve ((size_t) param_count);
        sg_proc = new SG_Processor*[(size_t) param_count + 1];
        for (int k = 0; k < param_count; ++k)
        {
            // The node's own constructor runs init_SG.
            SG* sg = new SG();
            SG_Init_param (sg, k);
            sg_list->push_back (sg);
            sg_proc[k] = nullptr;
        }
        shared_value = 0.0;
        Init_FX_Base (sampleRate, blockLength, curves);
    }
    catch (...)
    {
        // A failed allocation leaves the constructor: release what was built before passing it on.
        delete_unit();
        delete_parameters();
        throw;
    }

    if (element == nullptr)
        return;
    for (int k = 0; k < param_count; ++k)
    {
        if (auto* child = find_child_ignoring_case (element, "SG" + juce::String (k)))
        {
            SG* sg = (*sg_list)[(size_t) k];
            sg->load_XML_this (child, shortKeys);
            sg->data->SG_PENCIL_MODE = 0;
        }
    }
}

Engine_FX::~Engine_FX()
{
    delete_unit();
    delete_parameters();
}

void Engine_FX::delete_parameters()
{
    if (sg_list != nullptr)
    {
        for (auto*& sg : *sg_list)
        {
            delete sg;
            sg = nullptr;
        }
        sg_list->clear();
        delete sg_list;
        sg_list = nullptr;
    }
    if (sg_proc != nullptr)
    {
        // The evaluators belong to the chain's list.
        for (int k = 0; k < param_count; ++k)
            sg_proc[k] = nullptr;
        delete[] sg_proc;
        sg_proc = nullptr;
    }
}

void Engine_FX::prepareToPlay (double sampleRate, int subBlockSize, int blockLength, fast_Bezier* curves)
{
    const bool rateChanged = sampleRate != sample_rate || std::isnan (sampleRate) || std::isnan (sample_rate);
    if (rateChanged || blockLength != max_block)
    {
        sample_rate = sampleRate;
        max_block = blockLength;
        if (type_has_unit (unit_type) && ! has_unit())
            Init_FX_Base (sampleRate, blockLength, curves);
        else
            set_Samplerate (sampleRate, blockLength);
    }
    block_size = subBlockSize;
    if (sg_list != nullptr)
        for (auto* sg : *sg_list)
        {
            sg->data->sample_rate = sampleRate;
            sg->data->block_length = subBlockSize;
        }
}

void Engine_FX::set_Samplerate (double sampleRate, int blockLength)
{
    // A rate below 2000 Hz, or one that is not a finite number, is taken as 44100 Hz: the units
    // size their buffers from it.
    const double r = (sampleRate >= 2000.0 && std::isfinite (sampleRate)) ? sampleRate : 44100.0;
    sample_rate = r;
    max_block = blockLength;
    apply_rate_to_unit (r);
}

void Engine_FX::Init_FX_Base (double sampleRate, int blockLength, fast_Bezier* curves)
{
    for (auto& v : midi_fx_seen)
        v = -1.0f;
    midi_fx_last_sent = midi_fx_controller = midi_fx_channel = midi_fx_step = -1;
    create_unit (sampleRate, curves);
    set_Samplerate (sampleRate, blockLength);
}

void Engine_FX::SG_Process_Construct_LEVEL_FX (std::vector<SG_Processor*>* evaluators, fast_Bezier* curves)
{
    if (evaluators == nullptr || sg_list == nullptr || sg_proc == nullptr)
        return;
    for (size_t k = 0; k < sg_list->size(); ++k)
    {
        SG* sg = (*sg_list)[k];
        if (sg == nullptr)
            continue;
        SG_Processor* evaluator = make_evaluator (sg, curves);
        sg_proc[k] = evaluator;
        evaluators->push_back (evaluator);
    }
}
