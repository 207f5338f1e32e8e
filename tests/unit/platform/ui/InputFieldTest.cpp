/*
 * Checks how an input field turns typed, pasted and composed text into its stored text and into
 * what its label shows. Input is fed as a back end would feed it, one input frame at a time, and
 * reaches the field just while it has the focus, which the tests give it with a tap. The fixture
 * records value changes and ended edits in two lists. Content type, character limit and line type
 * decide what is kept, and the label is read after a frame has updated it.
 */
#include "platform/ui/InputField.h"

#include <gtest/gtest.h>

#include "platform/ui/TextMeasure.h"
#include "unit/platform/ui/UiTestScene.h"

using namespace platform;
using namespace uitest;

namespace {

class InputFieldTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        GameObject* go = Box("Phone", canvas, {100, 800, 500, 90});
        field = go->AddComponent<InputField>();
        field->textComponent = Label("Text", go, {120, 800, 460, 90});
        field->placeholder = Label("Placeholder", go, {120, 800, 460, 90});
        field->placeholder->text = "请输入手机号";
        field->onValueChanged.AddListener([this](std::string v) { changes.push_back(v); });
        field->onEndEdit.AddListener([this](std::string v) { ended.push_back(v); });
        Box("Elsewhere", canvas, {100, 100, 500, 90});
        Frame();
    }
    // Text arriving from the input method in the next frame, as a back end would hand it in.
    void Type(const std::string& text) {
        Input::BeginFrame();
        Input::FeedText(text);
        Frame();
        // A new input frame drops the text already delivered, so a later Frame() does not type it
        // again.
        Input::BeginFrame();
    }
    void Backspace() {
        Input::BeginFrame();
        Input::FeedBackspace();
        Frame();
        Input::BeginFrame();
    }
    bool CaretShown() const { return field->textComponent->caretShown; }

    InputField* field = nullptr;
    std::vector<std::string> changes, ended;
};

TEST_F(InputFieldTest, AFocusedFieldTakesTypedChineseTextUntilFocusLeaves) {
    Type("忽略");
    EXPECT_EQ(field->text, "") << "typing goes nowhere without focus";
    Tap(field->gameObject());
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(events.currentSelectedGameObject(), field->gameObject());
    Type("你好");
    Type("世界");
    EXPECT_EQ(field->text, "你好世界");
    EXPECT_EQ(field->textComponent->text, "你好世界");
    EXPECT_FALSE(field->placeholder->enabled());
    Backspace();
    EXPECT_EQ(field->text, "你好世");
    // One change per delivered piece of input, not per character, each carrying the whole text.
    // The backspace removes one character, here three UTF-8 bytes.
    EXPECT_EQ(changes, (std::vector<std::string>{"你好", "你好世界", "你好世"}));
    EXPECT_TRUE(CaretShown());
    EXPECT_TRUE(field->textComponent->editing);
    EXPECT_EQ(field->textComponent->text, "你好世") << "the caret is not part of the label's text";

    Tap(Vector2{350, 145});
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, std::vector<std::string>{"你好世"});
    EXPECT_FALSE(CaretShown());
    EXPECT_FALSE(field->textComponent->editing);
    Type("!");
    EXPECT_EQ(field->text, "你好世");
}

TEST_F(InputFieldTest, ContentTypesAndTheLimitShapeWhatIsTyped) {
    struct Case {
        const char* name;
        ContentType type;
        // A limit of 0 means none. Otherwise it counts UTF-16 units: in "a😀bc" with limit 3 the a
        // takes one and the emoji two, so b and c are dropped; with limit 2 the emoji would reach
        // 3 and is left out whole.
        int limit;
        const char* typed;
        // Filtering drops single characters and keeps the rest: the second e-mail row loses the
        // space, the second @, the second of two dots in a row and the Chinese character; the
        // integer row keeps a minus just at the front.
        const char* text;
        // A password shows one star per character, so the three-byte 密 counts once and "pa55密"
        // gives five.
        const char* shown;
    } cases[] = {
        {"plain", ContentType::Standard, 0, "ab 你好", "ab 你好", "ab 你好"},
        {"limit in UTF-16 units", ContentType::Standard, 3, "a😀bc", "a😀", "a😀"},
        {"a pair is never split", ContentType::Standard, 2, "a😀", "a", "a"},
        {"password is masked", ContentType::Password, 0, "pa55密", "pa55密", "*****"},
        {"e-mail is shown", ContentType::EmailAddress, 0, "kid@tervane.cn", "kid@tervane.cn",
         "kid@tervane.cn"},
        {"e-mail keeps address characters", ContentType::EmailAddress, 0, "a b@c@d..e你+", "ab@cd.e+",
         "ab@cd.e+"},
        {"integer keeps digits", ContentType::IntegerNumber, 0, "-12a3-4。", "-1234", "-1234"},
        {"no markup, no control keys", ContentType::Standard, 0, "<b>x</b>\t", "<b>x</b>", "<b>x</b>"},
    };
    Tap(field->gameObject());
    for (auto& c : cases) {
        // The focus from the tap above lasts through the cases, so Type reaches the field; without
        // emptying it, the next case would append to the last one's text.
        field->SetTextFromUser("");
        field->contentType = c.type;
        field->characterLimit = c.limit;
        Type(c.typed);
        EXPECT_EQ(field->text, c.text) << c.name;
        EXPECT_EQ(field->textComponent->text, c.shown) << c.name;
        EXPECT_FALSE(field->textComponent->richText) << c.name;
    }
    // Revealing a password switches the type; the label follows without anything typed.
    field->SetTextFromUser("abc");
    field->contentType = ContentType::Password;
    // Nothing is edited here, so the label has just this frame's update in which to follow the new
    // type.
    Frame();
    EXPECT_EQ(field->textComponent->text, "***");
    field->contentType = ContentType::EmailAddress;
    Frame();
    EXPECT_EQ(field->textComponent->text, "abc");
}

// The fields of the login and password pages: what typing leaves in them, as a person would type it,
// character by character and pasted at once.
TEST_F(InputFieldTest, PhoneCodeAndPasswordFieldsKeepTheirCharactersAndLength) {
    struct Case {
        const char* name;
        ContentType type;
        // Counts the characters that pass the filter: "138 0013-8000" is 13 long, but without its
        // space and dash the 11 digits fit. Full-width digits are stored as ASCII ones, while the
        // Arabic digit is dropped.
        int limit;
        const char* typed;
        const char* text;
    } cases[] = {
        {"phone: digits only", ContentType::Digits, 11, "138 0013-8000", "13800138000"},
        {"phone: at most 11", ContentType::Digits, 11, "123456789012345678901234567890", "12345678901"},
        {"phone: full-width digits", ContentType::Digits, 11, "１３８００１３８０００", "13800138000"},
        {"phone: no sign, no letters", ContentType::Digits, 11, "-+1a٣", "1"},
        {"code: at most 6 digits", ContentType::Digits, 6, "１２３４５６７８９０", "123456"},
        {"password: at most 32", ContentType::Password, 32, "0123456789abcdefghijklmnopqrstuvwxyzABC",
         "0123456789abcdefghijklmnopqrstuv"},
        {"revealed password: same limit", ContentType::EmailAddress, 32,
         "0123456789abcdefghijklmnopqrstuvwxyzABC", "0123456789abcdefghijklmnopqrstuv"},
    };
    Tap(field->gameObject());
    for (auto& c : cases) {
        field->contentType = c.type;
        field->characterLimit = c.limit;
        field->SetTextFromUser("");
        std::string typed = c.typed;
        // Cuts the UTF-8 text into whole characters: continuation bytes have 10 as their top bits,
        // so masking with 0xC0 gives 0x80. For the three-byte １, next goes from 1 to 3 before the
        // piece is typed.
        for (size_t i = 0; i < typed.size();) {
            size_t next = i + 1;
            while (next < typed.size() && (static_cast<unsigned char>(typed[next]) & 0xC0) == 0x80)
                ++next;
            Type(typed.substr(i, next - i));
            i = next;
        }
        EXPECT_EQ(field->text, c.text) << c.name << " (typed)";
        // This replaces the whole text instead of adding to it, so no clearing is needed, and it
        // has to filter and cut just as typing character by character does.
        field->SetTextFromUser(c.typed);
        EXPECT_EQ(field->text, c.text) << c.name << " (pasted)";
    }
}

TEST_F(InputFieldTest, SingleLineFieldsStayOnOneLineAndMultiLineFieldsTakeLineBreaks) {
    Tap(field->gameObject());
    Type("一行");
    EXPECT_EQ(field->textComponent->overflow, TextOverflow::SingleLine);
    Input::BeginFrame();
    Input::FeedReturn();
    Frame();
    EXPECT_FALSE(field->isFocused()) << "return ends a one-line edit";

    field->lineType = LineType::MultiLine;
    // Return ended the edit but left 一行 in the field, so the test empties it and taps again to
    // regain the focus.
    field->SetTextFromUser("");
    Tap(field->gameObject());
    Type("第一行\n第二行\r\n第三行");
    Input::BeginFrame();
    Input::FeedReturn();
    Frame();
    Type("末");
    EXPECT_TRUE(field->isFocused()) << "return is a line break in a multi-line field";
    EXPECT_EQ(field->text, "第一行\n第二行\n第三行\n末");
    EXPECT_EQ(field->textComponent->overflow, TextOverflow::Wrap);
    field->SetTextFromUser("a\nb");
    EXPECT_EQ(field->text, "a\nb");
}

TEST_F(InputFieldTest, TheWheelScrollsAMultiLineFieldsTextWithinItsLength) {
    auto wheel = [this](float steps) {
        Input::BeginFrame();
        Input::FeedPointer(EventSystem::CanvasToScreen(Centre(field->gameObject())), false);
        Input::FeedScroll({0, steps});
        Frame();
        Input::BeginFrame();
    };
    Text* label = field->textComponent.Get();
    field->lineType = LineType::MultiLine;
    Tap(field->gameObject());
    Type("一行");
    wheel(1);
    EXPECT_EQ(label->scrollOffset, 0) << "nothing hidden, nothing to scroll";

    std::string lines;
    for (int i = 0; i < 12; ++i)
        lines += "第" + std::to_string(i) + "行\n";
    field->SetTextFromUser(lines + "末");
    Frame();
    Rect rect = dynamic_cast<RectTransform*>(label->transform())->GetCanvasRect();
    // scrollOffset is measured from the end of the text: 0 shows the last line, and this height,
    // the part that does not fit, shows the first.
    float hidden = TextMeasure::PreferredHeight(*label, rect.width) - rect.height;
    ASSERT_GT(hidden, 200);
    wheel(1);  // up, towards the beginning: while editing the end shows by itself
    EXPECT_GT(label->scrollOffset, 0);
    wheel(100);
    EXPECT_FLOAT_EQ(label->scrollOffset, hidden) << "no further than the first line";
    wheel(-100);
    EXPECT_FLOAT_EQ(label->scrollOffset, 0);
    // Moves away from the end first, or the check after typing would hold even if typing did not
    // scroll.
    wheel(2);
    Type("!");
    EXPECT_EQ(label->scrollOffset, 0) << "typing shows the caret's end again";

    // A one-line field leaves the wheel to what is around it.
    field->lineType = LineType::SingleLine;
    EXPECT_FALSE(field->WantsEvent(EventTriggerType::Scroll));
}

TEST_F(InputFieldTest, TheInputMethodsCompositionShowsInTheFocusedFieldUntilCommitted) {
    Input::FeedComposition("ni");
    Frame();
    EXPECT_EQ(field->textComponent->text, "") << "no field has the focus";
    Tap(field->gameObject());
    Type("你好");
    Input::FeedComposition("shi'jie");
    Frame();
    EXPECT_EQ(field->text, "你好") << "the composition is not the field's text yet";
    EXPECT_EQ(field->textComponent->text, "你好shi'jie");
    // The length is in bytes, seven here, and covers the tail of the label's text that is still
    // being composed.
    EXPECT_EQ(field->textComponent->compositionLength, std::string("shi'jie").size());
    EXPECT_TRUE(changes.size() == 1) << "composing sends no value changes";
    Type("世界");  // committed: the input method sends the text and ends the composition
    EXPECT_EQ(field->text, "你好世界");
    EXPECT_EQ(field->textComponent->text, "你好世界");
    EXPECT_EQ(field->textComponent->compositionLength, 0u);

    // An empty field shows the composition instead of its hint; a password field masks it.
    field->SetTextFromUser("");
    field->contentType = ContentType::Password;
    Input::FeedComposition("mi");
    Frame();
    EXPECT_FALSE(field->placeholder->enabled());
    EXPECT_EQ(field->textComponent->text, "**");
    Input::FeedComposition("");
    Frame();
    // The field still has the focus: the hint returns because there is neither text nor
    // composition.
    EXPECT_TRUE(field->placeholder->enabled());
    EXPECT_EQ(field->textComponent->compositionLength, 0u);
}

TEST_F(InputFieldTest, AFieldThatIsNotInteractableTakesNoFocus) {
    field->interactable = false;
    Tap(field->gameObject());
    EXPECT_FALSE(field->isFocused());
    field->interactable = true;
    Tap(field->gameObject());
    ASSERT_TRUE(field->isFocused());
    field->SetTextFromUser("13800138000");
    field->gameObject()->SetActive(false);
    // Checked before another frame runs, so hiding has to drop focus and selection at once.
    EXPECT_FALSE(field->isFocused()) << "hiding a field ends its edit";
    EXPECT_EQ(events.currentSelectedGameObject(), nullptr);
    Frame();
    EXPECT_EQ(ended, std::vector<std::string>{"13800138000"});

    // A field destroyed while focused calls nobody: its listeners' owners may be going too.
    field->gameObject()->SetActive(true);
    Tap(field->gameObject());
    ASSERT_TRUE(field->isFocused());
    DestroyImmediate(field->gameObject());
    Frame();
    // The count stays at the one entry from hiding. By now field points to a destroyed object, so
    // just the recorded list is read.
    EXPECT_EQ(ended.size(), 1u);
}

}  // namespace
