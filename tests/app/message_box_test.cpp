/*
 * Tests showMessageBox, which shows a real modal QMessageBox, and messageBox, which uses the
 * script or, off screen, the Escape answer. withModalBox drives a real box from a polling timer
 * while showMessageBox waits in its modal loop. escapeAnswer gives the answer Escape produces for
 * each button set, and the tests check it against a real Escape press.
 */
#include "app/platform/message_box.h"

#include "app/platform/testing/script.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

namespace platform = ombrel::platform;
using platform::Answer;
using platform::Buttons;
using platform::Icon;

// Runs `action` on the modal box once it is up, while showMessageBox waits.
Answer withModalBox(platform::MessageBoxRequest const& request, std::function<void(QMessageBox&)> action)
{
    // Makes the action run once; the expectation below checks that the box really appeared.
    bool acted = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || acted)
            return;
        acted = true;
        action(*box);
    });
    poll.start(5);
    // Blocks in the box's modal loop; the poll timer fires inside it.
    Answer const answer = platform::showMessageBox(request);
    EXPECT_TRUE(acted);
    return answer;
}

TEST(MessageBox, EscapeAnswersCancelWhereThereIsOne)
{
    struct Case {
        Buttons buttons;
        Answer escape;
    };
    // Escape gives Cancel where there is a Cancel button. Otherwise it gives Ok for Ok alone and
    // No for YesNo.
    Case const cases[] = {
        {Buttons::YesNoCancel, Answer::Cancel},
        {Buttons::OkCancel, Answer::Cancel},
        {Buttons::Ok, Answer::Ok},
        {Buttons::YesNo, Answer::No},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(platform::escapeAnswer(c.buttons), c.escape);
        Answer const answer = withModalBox({u"退出前保存当前图鉴？", u"退出实验室", c.buttons, Icon::Question},
                                           [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
        EXPECT_EQ(answer, c.escape) << static_cast<int>(c.buttons);
    }
}

TEST(MessageBox, ShowsTextTitleIconAndChineseButtons)
{
    QString title, text;
    QStringList captions;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Answer const answer = withModalBox({u"操作失败：Cannot write settings", u"VESK OMBREL", Buttons::YesNoCancel, Icon::Warning},
                                       [&](QMessageBox& box) {
                                           title = box.windowTitle();
                                           text = box.text();
                                           icon = box.icon();
                                           for (QAbstractButton* button : box.buttons())
                                               captions << button->text();
                                           // The captions are read in a separate pass first,
                                           // because clicking closes the box. This pass clicks the
                                           // button expected to answer No.
                                           for (QAbstractButton* button : box.buttons())
                                               if (button->text() == QStringLiteral("否"))
                                                   button->click();
                                       });
    EXPECT_EQ(answer, Answer::No);
    EXPECT_EQ(title, QStringLiteral("VESK OMBREL"));
    EXPECT_EQ(text, QStringLiteral("操作失败：Cannot write settings"));
    EXPECT_EQ(icon, QMessageBox::Warning);
    // Both lists are sorted so that only the set of captions is compared, not their order.
    captions.sort();
    QStringList expected{QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("取消")};
    expected.sort();
    EXPECT_EQ(captions, expected);
}

TEST(MessageBox, ScriptedAnswersInOrderThenEscape)
{
    // Answers are used in order. The third call finds the script exhausted and gets the Escape
    // answer, Cancel for OkCancel.
    platform::testing::ScriptedBoxes boxes{Answer::Yes, Answer::Ok};
    EXPECT_EQ(platform::messageBox(u"退出前保存当前图鉴？", u"退出实验室", Buttons::YesNoCancel, Icon::Question), Answer::Yes);
    EXPECT_EQ(platform::messageBox(u"重置演化场景和计时？已收录图鉴会保留。", u"重置场景", Buttons::OkCancel, Icon::Question),
              Answer::Ok);
    EXPECT_EQ(platform::messageBox(u"载入将替换当前图鉴", u"载入图鉴", Buttons::OkCancel, Icon::Question), Answer::Cancel);
    ASSERT_EQ(boxes.asked().size(), 3u);
    EXPECT_EQ(boxes.asked()[0].title, u"退出实验室");
    EXPECT_EQ(boxes.asked()[0].buttons, Buttons::YesNoCancel);
    EXPECT_EQ(boxes.asked()[1].text, u"重置演化场景和计时？已收录图鉴会保留。");
    EXPECT_EQ(boxes.asked()[2].icon, Icon::Question);
    // Counts queued answers left over; none should remain.
    EXPECT_EQ(boxes.unused(), 0u);
}

TEST(MessageBox, NoScriptOffScreenAnswersAtOnceAsEscape)
{
    // The tests run on the off-screen platform: nothing may wait for a user.
    EXPECT_EQ(platform::messageBox(u"保存失败的原因", u"保存失败", Buttons::Ok, Icon::None), Answer::Ok);
    // Without a script, off screen, each box returns its Escape answer at once.
    EXPECT_EQ(platform::messageBox(u"退出前保存当前图鉴？", u"退出实验室", Buttons::YesNoCancel, Icon::Question),
              Answer::Cancel);
}

} // namespace
