// Display of a numeric parameter's natural value, and parsing of typed texts: one of six
// display kinds after an optional logarithm, a scale and an offset.
#pragma once

#include <string>

namespace vad
{
namespace pi
{
namespace param
{

class HelperDispNum
{
public:
    // Display kinds.
    enum DispKind
    {
        DispKind_FLOAT = 0,     // plain number
        DispKind_INT,           // number rounded to an integer (halves up)
        DispKind_NOTE,          // note name, octave and cents
        DispKind_FRAC,          // whole number and fraction
        DispKind_RATIO,         // ratio with ":1" or "1:", the number at least 1
        DispKind_RATIO_INV      // the same with the sides swapped
    };

    // Presets of kind, logarithm, scale and offset.
    enum Preset
    {
        Preset_FL = 0,          // the value
        Preset_PERCENT,         // a fraction in percent
        Preset_MILLIS,          // seconds as milliseconds
        Preset_MICRO,           // seconds as microseconds
        Preset_DB,              // a linear gain in decibels
        Preset_DGLOG2,          // a base-2 logarithm of a gain in decibels
        Preset_INT0,            // an integer
        Preset_INT1,            // an integer counted from 1
        Preset_MIDINOTE,        // a note number as a note name
        Preset_M_SEMI,          // a frequency ratio in semitones
        Preset_M_CENTS,         // a frequency ratio in cents
        Preset_FREQNOTE,        // a frequency in hertz as a note name (440 Hz is A5)
        Preset_FRAC_STD,        // a fraction
        Preset_RATIO_STD,       // a ratio
        Preset_RATIO_INV,       // an inverted ratio
        Preset_NBR_ELT
    };

    // Result of conv_from_str for a text it cannot read.
    static constexpr int _err_conv = -1000;
    // Size of the text buffers of the conversions.
    static constexpr int _txt_len = 1024;

    // Sets kind, logarithm, scale and offset; format and range stay.
    void set_preset (Preset preset) noexcept;
    // printf format with one floating-point conversion (kinds 0, 1, 4, 5).
    void set_print_format (const char* format);
    // Natural range used to clamp parsed values.
    void set_range (double val_min, double val_max) noexcept;
    // Displayed = natural (or its logarithm) * scale + offset.
    void set_scale (double scale) noexcept { _scale = scale; }
    // See set_scale.
    void set_offset (double offset) noexcept { _offset = offset; }
    // DispKind.
    void set_kind (int kind) noexcept { _disp_kind = kind; }
    // Takes the natural logarithm of the value before scaling.
    void set_log (bool log_flag) noexcept { _log_flag = log_flag; }

    double get_scale () const noexcept { return _scale; }           // see set_scale
    double get_offset () const noexcept { return _offset; }         // see set_offset
    double get_val_min () const noexcept { return _val_min; }       // lowest natural value
    double get_val_max () const noexcept { return _val_max; }       // highest natural value
    int get_kind () const noexcept { return _disp_kind; }           // DispKind
    bool get_log () const noexcept { return _log_flag; }            // see set_log
    const std::string& get_print_format () const noexcept { return _print_format; } // see set_print_format

    // Text of a natural value: at most max_len bytes plus the zero, never cutting a character.
    void conv_to_str (double nat, char* txt, long max_len) const;
    // Reads a text: 0 with nat clamped to the range, or _err_conv with nat untouched.
    int conv_from_str (const char* txt, double& nat) const;
    // Fraction of the candidate list nearest to x (0..1) that fits in len characters.
    static void find_frac (int& num, int& den, double x, long len);

private:
    void print_number (char* buf, size_t size, double d, double val) const;
    void print_frac (char* buf, size_t size, double d, long max_len) const;
    bool read_number (const char* txt, double& d) const;

    double _scale = 1;
    double _offset = 0;
    double _val_max = 0;
    double _val_min = 0;
    std::string _print_format = "%f";
    int _disp_kind = DispKind_FLOAT;
    bool _log_flag = false;
};

} // namespace param
} // namespace pi
} // namespace vad
