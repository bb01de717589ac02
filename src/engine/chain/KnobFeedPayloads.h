#pragma once

/// The animation record of a master knob (payload2 of code 514). Stand-in until the knob feed is built.
struct KALB_KNOB_ANIMATION
{
};

/// The shape editor's property snapshot (payload of code 562). Stand-in until the editor feed is built.
struct SG_EDITOR_PROPERTY_SNAPSHOT
{
};
