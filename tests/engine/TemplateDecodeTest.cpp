// Decoding of the template pieces: a good document builds, anything else leaves the chain as it
// was constructed.

#include "TemplateTestSupport.h"

#include <gtest/gtest.h>

using template_test::base64_of;
using template_test::Pieces;
using template_test::RootChain;

namespace
{
// A small template: one slot, one master node.
std::unique_ptr<juce::XmlElement> small_document (const char* rootTag = "KLFX")
{
    // The tag is a parameter so that the tests can build the same document under another root
    // name. Child elements belong to their parent, so the returned pointer owns the whole tree.
    auto root = std::make_unique<juce::XmlElement> (rootTag);
    auto* all = root->createNewChildElement ("ALL_FX");
    all->createNewChildElement ("PGUI")->setAttribute ("SHO", "1");
    auto* chain = all->createNewChildElement ("FXC")->createNewChildElement ("FXCHAIN");
    chain->setAttribute ("A", 1);
    chain->createNewChildElement ("FX0")->setAttribute ("D", 6);
    auto* structure = all->createNewChildElement ("SGC")->createNewChildElement ("SGCHAIN")->createNewChildElement ("Structure");
    structure->setAttribute ("As", 1);
    // The short key "E" carries the name, which the first test reads back as SG_NAME.
    structure->createNewChildElement ("SG0")->setAttribute ("E", "Knob");
    return root;
}

// The binary XML form with its text replaced.
std::string binary_text (const std::string& magic, const std::string& text)
{
    // Writes the frame the decoder expects: magic, four length bytes with the lowest first, the
    // text and a NUL. "<KLFX/>" has 7 characters, so its length bytes are 07 00 00 00 and the
    // whole is 16 bytes.
    std::string b = magic;
    const uint32_t n = (uint32_t) text.size();
    for (int i = 0; i < 4; ++i)
        b += (char) ((n >> (8 * i)) & 0xFF);
    // The NUL is added as a char and so counts towards the string's size. Adding the literal "\0"
    // would append nothing.
    return b + text + '\0';
}
} // namespace

TEST (TemplateDecode, SmallDocumentInPiecesBuildsTheChain)
{
    RootChain c;
    const Pieces pieces (base64_of (*small_document()));
    ASSERT_TRUE (c.root->load_structure_template (pieces.data(), pieces.count(), &c.pool));
    ASSERT_EQ (c.root->CHILD_LIST->size(), 1u);
    EXPECT_EQ (c.slot (0).unit_type, 6);
    ASSERT_EQ (c.root->SG_LIST->size(), 1u);
    EXPECT_STREQ ((*c.root->SG_LIST)[0]->data->SG_NAME, "Knob");
}

TEST (TemplateDecode, RootTagMatchesIgnoringCase)
{
    RootChain c;
    const Pieces pieces (base64_of (*small_document ("klfx")));
    EXPECT_TRUE (c.root->load_structure_template (pieces.data(), pieces.count(), &c.pool));
    EXPECT_EQ (c.root->CHILD_LIST->size(), 1u);
}

// Each case spoils one stage of the decoding, from the Base64 text through the frame to the XML
// and its root. Whatever the stage, the chain must look as it did after construction.
TEST (TemplateDecode, BadInputLoadsNothingAndLeavesTheChainEmpty)
{
    const std::string good = base64_of (*small_document());
    const std::string goodText = small_document()->toString().toStdString();
    struct Case
    {
        const char* what;
        std::string base64;
    };
    const Case cases[] = {
        { "no text", "" },
        { "truncated Base64", good.substr (0, good.size() - 7) },
        { "truncated to the header", good.substr (0, 12) },
        { "characters outside the alphabet", "VkMyIT#$%^&*" + good.substr (12) },
        { "wrong magic", base64_of (binary_text ("VC3!", goodText).data(), binary_text ("VC3!", goodText).size()) },
        { "plain XML instead of the binary form", base64_of (goodText.data(), goodText.size()) },
        { "text that is not XML", base64_of (binary_text ("VC2!", "<KLFX><ALL_FX>").data(),
                                             binary_text ("VC2!", "<KLFX><ALL_FX>").size()) },
        { "length beyond the data", [] {
              // Starts from a well-formed frame, so the length is the only thing wrong with it.
              std::string b = binary_text ("VC2!", "<KLFX/>");
              // The highest length byte turns 7 into 0x7F000007, far beyond the 16 bytes present.
              // A decoder that relied on the length would read outside its data.
              b[7] = 0x7F; // a length of about 2^31
              return base64_of (b.data(), b.size());
          }() },
        { "another root element", base64_of (*small_document ("PRESET")) },
        { "root without child", [] {
              juce::XmlElement root ("KLFX");
              return base64_of (root);
          }() },
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE (k.what);
        // Every case gets a new chain, so the empty lists below can't be owed to an earlier case.
        RootChain c;
        // Read before the load, as the constructed value is what must still be there afterwards.
        const float proportion = c.root->panel_proportion;
        const Pieces pieces (k.base64);
        c.root->load_structure_template (pieces.data(), pieces.count(), &c.pool);
        EXPECT_TRUE (c.root->CHILD_LIST->empty());
        EXPECT_TRUE (c.root->SG_LIST->empty());
        EXPECT_EQ (c.root->panel_proportion, proportion);
    }
}

// Complements the test above: here the chain already holds a document, and a failed load must
// neither clear nor partly replace it.
TEST (TemplateDecode, UndecodableTextKeepsWhatTheChainHeld)
{
    RootChain c;
    const Pieces good (base64_of (*small_document()));
    ASSERT_TRUE (c.root->load_structure_template (good.data(), good.count(), &c.pool));
    // 40 characters are ten full Base64 groups, or 30 bytes. The text therefore decodes as Base64
    // with the right magic, and the load fails because the document is shorter than its stated
    // length.
    const std::string text = base64_of (*small_document()).substr (0, 40);
    const Pieces bad (text);
    EXPECT_FALSE (c.root->load_structure_template (bad.data(), bad.count(), &c.pool));
    EXPECT_EQ (c.root->CHILD_LIST->size(), 1u);
    EXPECT_EQ (c.root->SG_LIST->size(), 1u);
}

TEST (TemplateDecode, NullOrNoPiecesDecodeToNothing)
{
    // A count of 3 with no array: the pointer has to be tested before any piece is read.
    EXPECT_EQ (Engine_FX_Chain::decode_structure_template (nullptr, 3), nullptr);
    EXPECT_EQ (Engine_FX_Chain::decode_structure_template (HEXFILETOLOAD_HASH, 0), nullptr);
    // The full template decodes, so the null result for one piece fewer comes from the missing
    // piece alone.
    EXPECT_NE (Engine_FX_Chain::decode_structure_template (HEXFILETOLOAD_HASH, HEXFILETOLOAD_HASH_COUNT), nullptr);
    // One piece short of the template is a cut document.
    EXPECT_EQ (Engine_FX_Chain::decode_structure_template (HEXFILETOLOAD_HASH, HEXFILETOLOAD_HASH_COUNT - 1), nullptr);
}
