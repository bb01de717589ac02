// Keeps the DSP library non-empty while its folders fill up.
