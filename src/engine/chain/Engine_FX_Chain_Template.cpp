#include "engine/chain/Engine_FX_Chain.h"

// Stand-in until the structure template is built.
void Engine_FX_Chain::load_XML_KALB_FX (juce::XmlElement*, std::vector<SG_Processor*>*) {}
