// The Insert Silence dialog made from template 101 and driven by messages: its labels, lengths
// typed in each time format, lengths shown from a block, and the spinner.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialog_template.h"
#include "hosted_dialog.h"
#include "plugin.h"
#include "silence/silence.h"
#include "test_doc.h"

namespace {

// Values for the document's statusFormat, which decides how the dialog labels, shows and parses a
// length.
enum : int32_t { kTime = 0, kSamples = 1, kSeconds = 2 };

class SilenceDialog : public HostedDialog<InsertSilenceParams> {
  protected:
    // Can be called again for each case. The old window is closed before its document is replaced,
    // and statusFormat is set before the new window is made, because the label and the maximum are
    // already written at start-up.
    void Open(int rate, int statusFormat) {
        Close();
        doc_ = std::make_unique<TestDoc>(TestDoc::Setup{1, 16, 0, rate}, std::vector<int16_t>(4));
        (*doc_)->statusFormat = statusFormat;
        HostedDialog::Open(101, InsertSilenceDlgProc, doc_->get(),
                           g_insertSilencePresets[0].values);
    }
    // Sends the scroll code in the low word and the control's handle in lParam, which is how the
    // dialog tells its spinner from other controls. The result says whether the message was
    // handled.
    BOOL Scroll(int code, int id = IDC_SILENCE_SPINNER) {
        return BOOL(Raw(WM_VSCROLL, MAKEWPARAM(code, 0), GetDlgItem(window_, id)));
    }

    // Kept by the fixture because the dialog works on what get() returns while its window is open.
    std::unique_ptr<TestDoc> doc_;
};

TEST(SilenceTemplate, ControlsAsTabled) {
    // The texts are those before start-up: the dialog replaces the "hh:mm:sc.xxx" label and both
    // "12,345" fields when it opens. The id 65535 is -1 in 16 bits, the usual id of static
    // controls that are not addressed.
    const DialogTemplateData t = ReadDialogTemplate(101);
    EXPECT_EQ(t.style, 0x80C800C4u);
    EXPECT_EQ(t.w, 240);
    EXPECT_EQ(t.h, 98);
    EXPECT_EQ(t.caption, "Insert Silence");
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ(t.font, "MS Sans Serif");
    EXPECT_TRUE(TemplateMatches(
        t, {
               {200, "STATIC", "&Insert (hh:mm:sc.xxx):", 6, 24, 71, 8, 0x50020000},
               {100, "EDIT", "", 78, 22, 50, 12, 0x50810000},
               {101, "ZmSpinner", "", 131, 22, 7, 12, 0x50004013},
               {65535, "STATIC", "a&t:", 144, 24, 16, 8, 0x50020000},
               {111, "COMBOBOX", "", 162, 23, 70, 40, 0x50210003},
               {65535, "STATIC", "", 6, 61, 226, 1, 0x50000007},
               {65535, "STATIC", "Total samples to be inserted:", 6, 71, 125, 8, 0x50020000},
               {110, "STATIC", "12,345", 182, 71, 50, 8, 0x50020002},
               {65535, "STATIC", "Maximum length allowed for insert:", 6, 81, 125, 8, 0x50020000},
               {112, "STATIC", "12,345", 182, 81, 50, 8, 0x50020002},
           }));
}

TEST_F(SilenceDialog, LabelsAndPlacesAfterStartUp) {
    struct Case {
        int rate, statusFormat;
        const char* label;
        const char* maximum;
    };
    // The maximum is a fixed 26460000 samples, so the time it stands for depends on the rate: 600
    // seconds at 44100 Hz, but 2400 at 11025 Hz.
    const Case cases[] = {
        {44100, kTime, "&Insert (hh:mm:ss.xxx):", "00:10:00.000"},
        {44100, kSamples, "&Insert (samples):", "26460000"},
        {11025, kSeconds, "&Insert (seconds):", "2400.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Open(c.rate, c.statusFormat);
        EXPECT_EQ(Text(IDC_SILENCE_LENGTH_LABEL), c.label);
        EXPECT_EQ(Text(IDC_SILENCE_MAXIMUM), c.maximum);
    }
    HWND combo = GetDlgItem(window_, IDC_SILENCE_POSITION);
    ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
    const char* names[] = {"Cursor", "Start of file", "End of file"};
    // Each entry carries its position value as item data, since the order in the list differs from
    // the numbering: index 0 is the cursor, with value 2.
    const LRESULT data[] = {2, 0, 1};
    for (int i = 0; i < 3; ++i) {
        char text[32] = {};
        SendMessageA(combo, CB_GETLBTEXT, i, LPARAM(text));
        EXPECT_STREQ(text, names[i]);
        EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, i, 0), data[i]);
    }
    // This is a list index, so 2 means "End of file" and not the position value 2.
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
}

// A block holds microseconds, and showing it converts them to samples of the open file: 2000000 at
// 48000 Hz become 96000. The global, the edit field, the count and the spinner must all agree on
// that number.
TEST_F(SilenceDialog, ShowingABlockInSamplesOfTheFile) {
    struct Case {
        int rate, statusFormat;
        InsertSilenceParams block;
        int32_t samples;
        const char* edit;
        const char* count;
        int comboIndex;
    };
    const Case cases[] = {
        {44100, kTime, {kSilenceAtCursor, 1000000}, 44100, "00:00:01.000", "44,100", 0},
        {48000, kTime, {kSilenceAtStart, 2000000}, 96000, "00:00:02.000", "96,000", 1},
        {44100, kSamples, {kSilenceAtEnd, 23}, 1, "1", "1", 2},
        {11025, kSeconds, {kSilenceAtEnd, 600000000}, 6615000, "600.000", "6,615,000", 2},
        {44100, kSamples, {9, -4}, 1, "1", "1", 0}, // clamped: the cursor, one sample
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.block.length);
        Open(c.rate, c.statusFormat);
        InsertSilenceParams block = c.block;
        EXPECT_EQ(Send(PDM_SETPARAMS, 0, &block), 1);
        EXPECT_EQ(g_silenceSamples, c.samples);
        EXPECT_EQ(Text(IDC_SILENCE_LENGTH), c.edit);
        EXPECT_EQ(Text(IDC_SILENCE_SAMPLES), c.count);
        EXPECT_EQ(SendDlgItemMessageA(window_, IDC_SILENCE_POSITION, CB_GETCURSEL, 0, 0),
                  c.comboIndex);
        EXPECT_EQ(SendDlgItemMessageA(window_, IDC_SILENCE_SPINNER, FCM_GETPOS, 0, 0), c.samples);
    }
}

TEST_F(SilenceDialog, TypedLengthsInEachTimeFormat) {
    struct Case {
        int rate, statusFormat;
        const char* text;
        int32_t samples;
        int32_t length;
    };
    // Samples and length are limited separately. At 11025 Hz, 26460000 samples are within the
    // sample limit but last 2400 seconds, so the length stops at 600000000. Typing "1:00" means
    // one minute, and 60 * 48000 gives 2880000 samples.
    const Case cases[] = {
        {44100, kTime, "00:00:01.000", 44100, 1000000},
        {48000, kTime, "1:00", 2880000, 60000000},
        {44100, kSamples, "1", 1, 23},
        {44100, kSamples, "0", 1, 23},                      // at least one sample
        {44100, kSamples, "30000000", 26460000, 600000000}, // at most 26460000
        {11025, kSamples, "26460000", 26460000, 600000000}, // 2400 s: the length is limited
        {44100, kSeconds, "2.5", 110250, 2500000},
        {44100, kSeconds, "abc", 44100, 1000000}, // does not parse: nothing changes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, \"" << c.text << "\"");
        Open(c.rate, c.statusFormat);
        // Showing a one-second block first gives the "abc" case a known sample count, 44100, to
        // fall back on.
        InsertSilenceParams shown = g_insertSilencePresets[0].values;
        Send(PDM_SETPARAMS, 0, &shown);
        SetDlgItemTextA(window_, IDC_SILENCE_LENGTH, c.text);
        // Index 1 is "Start of file", whose value is 0, so the check below fails if the index is
        // returned in place of the item data.
        SendDlgItemMessageA(window_, IDC_SILENCE_POSITION, CB_SETCURSEL, 1, 0);
        InsertSilenceParams read{-1, -1};
        // 0xFFFF asks for what the controls hold now; a small number asks for that preset row, as
        // PresetsAndUnansweredMessages does.
        EXPECT_EQ(Send(PDM_GETPARAMS, 0xFFFF, &read), 1);
        EXPECT_EQ(g_silenceSamples, c.samples);
        EXPECT_EQ(read.position, kSilenceAtStart);
        if (std::strcmp(c.text, "abc") == 0) {
            EXPECT_EQ(read.length, 1) << "the block's old value, clamped";
        } else {
            EXPECT_EQ(read.length, c.length);
        }
    }
}

TEST_F(SilenceDialog, OnlyFourteenCharactersAreRead) {
    Open(44100, kSamples);
    // Twelve zeros followed by 12345: the first 14 characters end after "12", so the number read
    // is 12.
    SetDlgItemTextA(window_, IDC_SILENCE_LENGTH, "00000000000012345"); // 17 characters
    InsertSilenceParams read{0, 0};
    Send(PDM_GETPARAMS, 0xFFFF, &read);
    EXPECT_EQ(g_silenceSamples, 12) << "the first 14 characters";
}

TEST_F(SilenceDialog, SpinnerStepsTheShownLength) {
    Open(44100, kTime);
    InsertSilenceParams shown = g_insertSilencePresets[0].values;
    Send(PDM_SETPARAMS, 0, &shown);

    // A page step is one second, 44100 samples at this rate.
    EXPECT_TRUE(Scroll(SB_PAGEUP));
    EXPECT_EQ(g_silenceSamples, 88200);
    EXPECT_EQ(Text(IDC_SILENCE_LENGTH), "00:00:02.000");
    EXPECT_EQ(block_.length, 1000000) << "spinner steps do not change the block";
    // A line step is one millisecond, taken as 44 whole samples. 88244 samples are 2.000998
    // seconds, shown as 2.001, and the step down returns to exactly 88200.
    EXPECT_TRUE(Scroll(SB_LINEUP));
    EXPECT_EQ(Text(IDC_SILENCE_LENGTH), "00:00:02.001");
    EXPECT_TRUE(Scroll(SB_LINEDOWN));
    EXPECT_EQ(g_silenceSamples, 88200);

    // A typed length is taken over before the spinner steps from it.
    SetDlgItemTextA(window_, IDC_SILENCE_LENGTH, "5");
    EXPECT_TRUE(Scroll(8));
    // The block receives the typed 5 seconds but not the step that follows, while the sample count
    // and the text include both.
    EXPECT_EQ(block_.length, 5000000);
    EXPECT_EQ(g_silenceSamples, 5 * 44100 + 44);
    EXPECT_EQ(Text(IDC_SILENCE_LENGTH), "00:00:05.001");

    EXPECT_FALSE(Scroll(SB_LINEUP, IDC_SILENCE_POSITION)) << "not the spinner";
}

TEST_F(SilenceDialog, PresetsAndUnansweredMessages) {
    Open(44100, kTime);
    // A marker that the preset's own name has to replace.
    std::strcpy(info_.presetName, "before");
    InsertSilenceParams p{};
    EXPECT_EQ(Send(PDM_GETPARAMS, 3, &p), 1);
    EXPECT_EQ(p.position, kSilenceAtStart);
    EXPECT_EQ(p.length, 2000000);
    EXPECT_STREQ(info_.presetName, "2 second standard CD pause length at start of file");
    // Row 3 is the last preset, so a request for row 4 is answered with 0.
    EXPECT_EQ(Send(PDM_GETPARAMS, 4, &p), 0);
    EXPECT_FALSE(InsertSilenceDlgProc(window_, PDM_PREVIEW, 0, LPARAM(&p))) << "no preview";
}

} // namespace
