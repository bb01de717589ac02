#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <vector>

struct SG_DATA;

/// The link of one published master knob to one host parameter object. Made once at start-up
/// by the root chain; the parameter object belongs to the record until the processor adds it to
/// itself, and to the processor from then on.
struct KALB_HOST_PARAM
{
    static constexpr int kNameSize = 128; ///< name bytes, NUL included

    KALB_HOST_PARAM() = default;
    ~KALB_HOST_PARAM();
    KALB_HOST_PARAM (const KALB_HOST_PARAM&) = delete;
    KALB_HOST_PARAM& operator= (const KALB_HOST_PARAM&) = delete;

    bool spare_flag = false;                              ///< not used
    bool choice = false;                                  ///< routed as a choice of choice_count steps
    int32_t host_index = -1;                              ///< the knob's host index; the identifier is "p" + it
    char name[kNameSize] = {};                            ///< the parameter name, NUL-terminated UTF-8
    juce::AudioParameterChoice* choice_parameter = nullptr; ///< the choice object, or null
    juce::AudioParameterFloat* float_parameter = nullptr;   ///< the 0..100 float object, or null
    float last_value = -1.0f;                             ///< value 0..1 last routed to the knob (-1: none yet,
                                                          ///< so a first host value of 0 is routed too)
    bool hold = false;                                    ///< a panel gesture is open (KALB_HOST_PARAM_WRITER);
                                                          ///< the editor timer leaves the knob to the drag
    bool follow_tag = false;                              ///< float: the final label holds ":HASFOL:"
    int64_t spare = 0;                                    ///< not used
    int32_t master_position = -1;                         ///< the knob's master list position when the record was made
    int32_t choice_count = 0;                             ///< choices of a choice record (-2: none could be worked out), 0 float
    uint32_t last_host_change = 0;                        ///< millisecond counter of the last change routed while playing
    bool host_change_set = false;                         ///< last_host_change holds a time (false: never, or last change while stopped)
    std::atomic<float> plugin_value { -1.0f };            ///< the value 0..1 of the plug-in's last write (KALB_HOST_PARAM_WRITER)
    std::atomic<bool> plugin_write_pending { false };     ///< that write is not routed yet
    std::atomic<bool> tell_pending { false };             ///< that write was made off the message thread
    bool owns_parameter = true;                           ///< the record still deletes its parameter object

    /// The parameter object the host sees (choice or float), or null.
    juce::RangedAudioParameter* get_parameter() const;
    /// Hands the parameter object over to its new owner (the processor adds it to itself).
    juce::RangedAudioParameter* release_parameter();
};

/// Choice count that a label code gives a host parameter: 0 for a float parameter, -1 for code
/// 51, whose count depends on the knob's panel parameters, else the number of choices.
int KALB_HOST_PARAM_choice_count_for_code (int labelCode);

/// The host parameter name made from a knob's final label: leading "+" (or "*") removed, the
/// ":NAME_" tag or the text before the first ":" with ";" as blanks, each word in title case.
/// Reads at most `maximumBytes` bytes when that is not negative.
juce::String KALB_HOST_PARAM_name_from_label (const char* finalLabel, int maximumBytes = -1);

/// The host parameter identifier of a host index ("p12").
juce::String KALB_HOST_PARAM_identifier (int hostIndex);

/// The knob's position in the host parameter list (-1 none), kept in a run-time field of its
/// record; written by the master list rebuild, read by the panel feed.
int32_t& KALB_HOST_PARAM_position_of (SG_DATA& data);

/// Adds every parameter object that a record still owns to `processor`, in list order, and
/// hands it over; the host sees the parameters in host-index order.
void KALB_HOST_PARAM_add_to_processor (juce::AudioProcessor& processor, std::vector<KALB_HOST_PARAM*>& list);

/// Deletes every record of the list, then the list; `list` becomes null.
void KALB_HOST_PARAM_delete_list (std::vector<KALB_HOST_PARAM*>*& list);

/// The first place in `text` (at most `size` bytes, or up to its NUL) where `tag` starts,
/// comparing ASCII letters ignoring case; null when there is none. Allocates nothing.
const char* KALB_HOST_PARAM_find_tag (const char* text, int size, const char* tag);
