// The option dialogs as the user meets them on Qt: the widgets built from templates 200
// and 300, their texts, order and focus chain, typing limits, the lists, and the keys that
// close them.
#include "dialogs/AspectDialog.hpp"
#include "dialogs/AttributesDialog.hpp"
#include "dialogs/tests/TestResources.hpp"
#include "platform/Dialog.hpp"
#include "platform/qt/QtWindow.hpp"
#include "resources/OptionDialogs.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace dialogs {
namespace {

using namespace platform;

// Plays the user once the dialog is up; closes it after a while if the user does not.
class Driven final : public DialogHandler {
public:
    // The inner handler is kept by reference, so it has to outlive this object; the tests declare
    // it first.
    Driven(DialogHandler& inner, std::function<void(QDialog&)> user) : Inner(inner), User(std::move(user)) {}

    void SetupWindow(HWND dialog) override
    {
        // The inner handler fills the controls before the user's steps are scheduled, so those
        // steps meet a finished dialog.
        Inner.SetupWindow(dialog);
        QDialog* widget = qobject_cast<QDialog*>(dialog->Widget());
        // On failure this returns from the method, so neither timer is started on a null widget.
        ASSERT_NE(widget, nullptr);
        // A delay of 0 puts the steps off until an event loop runs, after this setup call has
        // returned. Calling them directly would act on a dialog that is not yet up.
        QTimer::singleShot(0, widget, [this, widget] {
            // Focus and key handling depend on the window being active, so the steps wait for
            // that.
            EXPECT_TRUE(QTest::qWaitForWindowActive(widget));
            User(*widget);
        });
        // Keeps a test from hanging if its steps never close the dialog: after 5 seconds it
        // records a failure and rejects the dialog. With the widget as context, the timer does not
        // fire once the widget has been destroyed.
        QTimer::singleShot(5000, widget, [widget] {
            ADD_FAILURE() << "the dialog was left open";
            widget->reject();
        });
    }
    // Passes OK on, since the inner handler is the one that stores the values.
    void Ok(HWND dialog) override { Inner.Ok(dialog); }

private:
    DialogHandler& Inner;
    std::function<void(QDialog&)> User;
};

// One line per control, in creation order: its kind, its state and its text.
std::vector<std::string> Describe(QDialog& dialog)
{
    std::vector<std::string> lines;
    // Looks at direct children alone, which leaves out the widgets that Qt builds inside combo
    // boxes and text fields.
    for (QWidget* widget : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        std::string line;
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            line = "edit " + edit->text().toStdString();
        else if (auto* field = qobject_cast<QPlainTextEdit*>(widget))
            line = std::string("field") + (field->isEnabled() ? "" : " disabled") + (field->isReadOnly() ? " read-only" : "");
        else if (auto* radio = qobject_cast<QRadioButton*>(widget))
            line = std::string("radio") + (radio->isChecked() ? "* " : " ") + radio->text().toStdString();
        else if (auto* button = qobject_cast<QPushButton*>(widget))
            line = std::string(button->isDefault() ? "default " : "button ") + button->text().toStdString();
        else if (auto* combo = qobject_cast<QComboBox*>(widget))
            line = "list " + combo->currentText().toStdString();
        else if (auto* label = qobject_cast<QLabel*>(widget)) {
            // Alignment also carries vertical flags; without the mask, a label centred both ways
            // would not compare equal to AlignHCenter.
            const Qt::Alignment horizontal = label->alignment() & Qt::AlignHorizontal_Mask;
            line = std::string(horizontal == Qt::AlignHCenter ? "centred " : horizontal == Qt::AlignRight ? "right " : "left ")
                 + label->text().toStdString();
        } else
            line = "other";
        lines.push_back(line);
    }
    return lines;
}

// Counts from 0 among the direct children of one type. An n past the end gives a null pointer,
// because value() returns a default element instead of failing.
template <typename T>
T* Nth(QDialog& dialog, int n)
{
    return dialog.findChildren<T*>(Qt::FindDirectChildrenOnly).value(n);
}

// The widgets Tab visits from the focused one until it comes back.
std::vector<QWidget*> TabChain(QDialog& dialog)
{
    // The starting widget comes first in the list and is not repeated at the end. The walk also
    // stops when nothing has the focus or after 20 widgets, so a chain that never returns to its
    // start still ends. Some widget must have the focus on entry.
    std::vector<QWidget*> chain;
    QWidget* start = dialog.focusWidget();
    QWidget* current = start;
    do {
        chain.push_back(current);
        QTest::keyClick(current, Qt::Key_Tab);
        current = dialog.focusWidget();
    } while (current && current != start && chain.size() < 20);
    return chain;
}

// Types any characters, also those no key of an ASCII keyboard gives.
void TypeText(QWidget* widget, const QString& text)
{
    // Sends one event per UTF-16 unit, carrying the text itself under an unknown key code. That
    // suits characters of a single unit, such as the accented letter and the euro sign used below.
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character), Qt::NoModifier);
}

std::vector<std::string> Items(const QComboBox& combo)
{
    std::vector<std::string> items;
    for (int i = 0; i < combo.count(); ++i)
        items.push_back(combo.itemText(i).toStdString());
    return items;
}

// What the main window shows to a dialog: a client widget below a menu bar.
struct Owner final : Window {
    QMainWindow Main;
    // Main takes ownership of this widget when it becomes the central widget, so it needs no
    // delete here.
    QWidget* Client = new QWidget;
    QWidget* Widget() override { return &Main; }
    Owner()
    {
        // The menu bar takes space above the client, so the client origin differs from the
        // window's own and a dialog placed from the wrong one would be noticed.
        Main.setMenuBar(new QMenuBar);
        Main.menuBar()->addMenu("&File");
        Main.setCentralWidget(Client);
        Main.setGeometry(40, 30, 350, 300);
        Main.show();
    }
};

class QtOptionDialogsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so both
        // are static. The application is created only if there is none yet, and is not deleted
        // here.
        static int argc = 1;
        static char name[] = "QtOptionDialogsTest";
        static char* argv[] = { name, nullptr };
        if (!qApp)
            new QApplication(argc, argv);
        RegisterResources(test::DialogTestResources());
    }

    // Each test gets its own fixture object and so starts from the default settings: both ratios
    // are 1 and X is the base axis.
    AspectSettings Settings;
    // The values are the path, the style and the colour, in that order. The path is long enough to
    // need more than one line in its field.
    data::DataSetAttributes Attributes { "/home/user/measurements/2024/run-17/sample-of-the-day.txt", "BOTH", "RED" };
};

TEST_F(QtOptionDialogsTest, AspectDialogControlsTextsAndOrder)
{
    // Makes the X ratio differ from the default 1 of the Y ratio, so swapped fields would show.
    std::strcpy(Settings.XRatioText, "2");
    AspectDialog aspect(Settings);
    Driven user(aspect, [](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Aspect Ratio Options");
        EXPECT_TRUE(dialog.windowFlags() & Qt::WindowSystemMenuHint);
        // The edits, radio buttons and push buttons come before the labels. Nth counts within one
        // type, so its indexes follow this order too.
        EXPECT_EQ(Describe(dialog), (std::vector<std::string> { "edit 2", "edit 1", "radio* X axis as base",
                                                                "radio Y axis as base", "default OK", "button Cancel",
                                                                "left X to Y ratio is:", "centred to" }));
        auto* x = Nth<QLineEdit>(dialog, 0);
        auto* y = Nth<QLineEdit>(dialog, 1);
        auto* ok = Nth<QPushButton>(dialog, 0);
        auto* cancel = Nth<QPushButton>(dialog, 1);
        // Tab goes from the second edit straight to OK; the radio buttons are not stops in the
        // chain.
        EXPECT_EQ(TabChain(dialog), (std::vector<QWidget*> { x, y, ok, cancel }));
        dialog.reject();
    });
    // The steps above run inside this call, which returns when the dialog closes; reject() comes
    // back as IDCANCEL.
    EXPECT_EQ(DialogBox(nullptr, resources::AspectRatioOptions::TemplateId, user), IDCANCEL);
}

TEST_F(QtOptionDialogsTest, AspectDialogTakesSixCharactersAndStoresThemAtEnter)
{
    AspectDialog aspect(Settings);
    Driven user(aspect, [](QDialog& dialog) {
        QWidget* focused = dialog.focusWidget();
        ASSERT_EQ(focused, Nth<QLineEdit>(dialog, 0));
        QTest::keyClicks(focused, "1234567");  // replaces the selected "1"
        EXPECT_EQ(Nth<QLineEdit>(dialog, 0)->text().toStdString(), "123456");
        QTest::keyClick(focused, Qt::Key_Tab);
        // Tab has moved to the second edit and selected its text, so typing replaces the 1 and the
        // limit lets six of the eight letters in.
        QTest::keyClicks(dialog.focusWidget(), "abcdefgh");
        EXPECT_EQ(Nth<QLineEdit>(dialog, 1)->text().toStdString(), "abcdef");
        QTest::mouseClick(Nth<QRadioButton>(dialog, 1), Qt::LeftButton);
        EXPECT_FALSE(Nth<QRadioButton>(dialog, 0)->isChecked());
        // Return reaches the default button, so it acts as OK although another widget has the
        // focus.
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(DialogBox(nullptr, resources::AspectRatioOptions::TemplateId, user), IDOK);
    EXPECT_STREQ(Settings.XRatioText, "123456");
    EXPECT_STREQ(Settings.YRatioText, "abcdef");
    // Only the second radio button is checked, which is bit 1 and gives 2.
    EXPECT_EQ(Settings.BaseAxis, 2u);
}

// The limit of 6 counts the bytes the settings keep, so what can be typed is what OK stores.
TEST_F(QtOptionDialogsTest, AspectDialogLimitCountsStoredBytes)
{
    AspectDialog aspect(Settings);
    Driven user(aspect, [](QDialog& dialog) {
        auto* x = Nth<QLineEdit>(dialog, 0);
        auto* y = Nth<QLineEdit>(dialog, 1);
        // Three characters use 3 * 2 = 6 bytes, so the fourth is refused although the field shows
        // only three.
        TypeText(x, QString::fromUtf8("\u00e9\u00e9\u00e9\u00e9"));  // 2 bytes each
        EXPECT_EQ(x->text().toStdString(), "\u00e9\u00e9\u00e9");
        // This edit was not entered with Tab, so its initial 1 has to be selected by hand before
        // typing can replace it.
        y->selectAll();
        TypeText(y, QString::fromUtf8("a\u00e9\u20ac1"));  // 1 + 2 + 3 bytes fill it
        EXPECT_EQ(y->text().toStdString(), "a\u00e9\u20ac");
        // Removing the euro sign frees 3 bytes. The two digits then fit, for a total of 1 + 2 + 2
        // = 5.
        QTest::keyClick(y, Qt::Key_Backspace);
        QTest::keyClicks(y, "12");
        EXPECT_EQ(y->text().toStdString(), "a\u00e912");
        QTest::keyClick(y, Qt::Key_Return);
    });
    EXPECT_EQ(DialogBox(nullptr, resources::AspectRatioOptions::TemplateId, user), IDOK);
    EXPECT_STREQ(Settings.XRatioText, "\u00e9\u00e9\u00e9");
    EXPECT_STREQ(Settings.YRatioText, "a\u00e912");
}

TEST_F(QtOptionDialogsTest, EscapeAndCancelLeaveTheSettings)
{
    // Both ways out share one Settings object, so the second round also starts from what the first
    // one left.
    for (bool escape : { true, false }) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        AspectDialog aspect(Settings);
        Driven user(aspect, [escape](QDialog& dialog) {
            // Changes a text and the base axis before leaving, so the checks below prove that the
            // edits were dropped.
            QTest::keyClicks(dialog.focusWidget(), "9");
            QTest::mouseClick(Nth<QRadioButton>(dialog, 1), Qt::LeftButton);
            if (escape)
                QTest::keyClick(dialog.focusWidget(), Qt::Key_Escape);
            else
                QTest::mouseClick(Nth<QPushButton>(dialog, 1), Qt::LeftButton);
        });
        EXPECT_EQ(DialogBox(nullptr, resources::AspectRatioOptions::TemplateId, user), IDCANCEL);
        EXPECT_STREQ(Settings.XRatioText, "1");
        EXPECT_EQ(Settings.BaseAxis, 1u);
    }
}

TEST_F(QtOptionDialogsTest, BaseButtonsShowTheSetExactly)
{
    // Radio buttons normally show exactly one choice, but a stored set may have no bit or both
    // bits. The dialog must show either as it is, and OK must store it back unchanged.
    for (uint16_t set : { uint16_t(0), uint16_t(3) }) {
        Settings.BaseAxis = set;
        AspectDialog aspect(Settings);
        Driven user(aspect, [set](QDialog& dialog) {
            // The comparison with 0 serves both buttons because the two sets tried are 0, with
            // neither bit, and 3, with both.
            EXPECT_EQ(Nth<QRadioButton>(dialog, 0)->isChecked(), set != 0);
            EXPECT_EQ(Nth<QRadioButton>(dialog, 1)->isChecked(), set != 0);
            QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
        });
        EXPECT_EQ(DialogBox(nullptr, resources::AspectRatioOptions::TemplateId, user), IDOK);
        EXPECT_EQ(Settings.BaseAxis, set);
    }
}

TEST_F(QtOptionDialogsTest, AttributesDialogControlsListsAndPath)
{
    AttributesDialog attributes(Attributes);
    Driven user(attributes, [](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Attributes");
        // The aspect dialog has this hint and this one does not, so the window style comes from
        // the template and is not the same for every dialog.
        EXPECT_FALSE(dialog.windowFlags() & Qt::WindowSystemMenuHint);
        EXPECT_EQ(Describe(dialog),
                  (std::vector<std::string> { "list RED", "list BOTH", "right Ancestry", "centred Color",
                                              "centred Line Style", "field disabled read-only", "default OK",
                                              "button Cancel" }));
        auto* colors = Nth<QComboBox>(dialog, 0);
        auto* styles = Nth<QComboBox>(dialog, 1);
        EXPECT_EQ(Items(*colors), (std::vector<std::string> { "AQUAMARINE", "BLUE", "BROWN", "CYAN", "GREEN",
                                                              "LT. BLUE", "MAGENTA", "PURPLE", "RED", "YELLOW" }));
        EXPECT_EQ(Items(*styles), (std::vector<std::string> { "BOTH", "LINE", "POINTS" }));

        auto* path = Nth<QPlainTextEdit>(dialog, 0);
        EXPECT_EQ(path->toPlainText().toStdString(), "/home/user/measurements/2024/run-17/sample-of-the-day.txt");
        // The path is a single paragraph, so two or more lines in the first block can only come
        // from wrapping.
        const QTextLayout* layout = path->document()->firstBlock().layout();
        ASSERT_NE(layout, nullptr);
        EXPECT_GE(layout->lineCount(), 2) << "a long path wraps";

        auto* ok = Nth<QPushButton>(dialog, 0);
        // The disabled path field is skipped by Tab.
        EXPECT_EQ(TabChain(dialog), (std::vector<QWidget*> { colors, styles, ok, Nth<QPushButton>(dialog, 1) }));

        // findText returns -1 for a missing name, which would clear the selection; the names
        // checked after the dialog would then differ.
        colors->setCurrentIndex(colors->findText("LT. BLUE"));
        styles->setCurrentIndex(styles->findText("POINTS"));
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(DialogBox(nullptr, resources::Attributes::TemplateId, user), IDOK);
    EXPECT_EQ(Attributes.ColorName, "LT. BLUE");
    EXPECT_EQ(Attributes.StyleName, "POINTS");
}

TEST_F(QtOptionDialogsTest, AttributesEscapeKeepsTheNamesAndUnknownNameSelectsNothing)
{
    Attributes.ColorName = "PINK";
    AttributesDialog attributes(Attributes);
    Driven escape(attributes, [](QDialog& dialog) {
        // No item matches PINK, so the list shows no selection instead of falling back to its
        // first colour.
        EXPECT_EQ(Nth<QComboBox>(dialog, 0)->currentIndex(), -1);
        // Picks LINE, which Escape must not store.
        Nth<QComboBox>(dialog, 1)->setCurrentIndex(1);
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Escape);
    });
    EXPECT_EQ(DialogBox(nullptr, resources::Attributes::TemplateId, escape), IDCANCEL);
    EXPECT_EQ(Attributes.StyleName, "BOTH");

    // Uses the same AttributesDialog a second time. With the colour list still unselected, OK
    // leaves PINK in place and stores the matching style again.
    Driven ok(attributes, [](QDialog& dialog) { QTest::keyClick(dialog.focusWidget(), Qt::Key_Return); });
    EXPECT_EQ(DialogBox(nullptr, resources::Attributes::TemplateId, ok), IDOK);
    EXPECT_EQ(Attributes.ColorName, "PINK");
    EXPECT_EQ(Attributes.StyleName, "BOTH");
}

TEST_F(QtOptionDialogsTest, DialogSitsInDialogUnitsFromTheOwnersClientOrigin)
{
    Owner owner;
    // Positions on the screen are dependable only after the window system has shown the owner.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner.Main));
    QPoint offset, editAt;
    QSize size;
    double unitX = 0, unitY = 0;
    // The plain handler is enough, as this test measures places and sizes and not contents.
    DialogHandler plain;
    Driven user(plain, [&](QDialog& dialog) {
        const QFontMetrics metrics(dialog.font());
        const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        // A horizontal dialog unit is a quarter of the average letter width and a vertical one an
        // eighth of the font height. With letters 8 pixels wide on average, the unit is 2 pixels
        // and an offset of 62 units is 124 pixels.
        unitX = metrics.horizontalAdvance(letters) / 52.0 / 4.0;
        unitY = metrics.height() / 8.0;
        // Subtracting the client's screen position leaves the offset from the client area,
        // whatever the place of the owner window.
        offset = dialog.pos() - owner.Client->mapToGlobal(QPoint(0, 0));
        size = dialog.size();
        editAt = Nth<QLineEdit>(dialog, 0)->pos();
        dialog.reject();
    });
    EXPECT_EQ(DialogBox(&owner, resources::AspectRatioOptions::TemplateId, user), IDCANCEL);
    // Pixels are whole numbers and the units usually are not, so half a pixel is allowed for
    // rounding.
    EXPECT_NEAR(offset.x(), 62 * unitX, 0.5);
    EXPECT_NEAR(offset.y(), 56 * unitY, 0.5);
    EXPECT_NEAR(size.width(), 130 * unitX, 0.5);
    EXPECT_NEAR(size.height(), 63 * unitY, 0.5);
    EXPECT_NEAR(editAt.x(), 61 * unitX, 0.5);
    EXPECT_NEAR(editAt.y(), 6 * unitY, 0.5);
    // Activation comes back through the event loop, so this waits for it instead of testing at
    // once.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&owner.Main)) << "the owner has the keyboard again";
}

// Ends the dialog from its setup step, before it shows.
class EndsAtSetup final : public DialogHandler {
public:
    // Tells whether setup was reached, which shows that the template was found.
    bool Seen = false;
    void SetupWindow(HWND dialog) override
    {
        Seen = true;
        // Ending here gives DialogBox its result without any user input.
        EndDialog(dialog, IDOK);
    }
};

TEST_F(QtOptionDialogsTest, TemplatesByNameByNumberAndMissing)
{
    EndsAtSetup handler;
    EXPECT_EQ(DialogBox(nullptr, "about", handler), IDOK);
    EXPECT_TRUE(handler.Seen);
    // A missing template, by name or by number, gives -1, which differs from the IDOK this handler
    // would have produced.
    EXPECT_EQ(DialogBox(nullptr, "no such dialog", handler), -1);
    EXPECT_EQ(DialogBox(nullptr, 4711, handler), -1);
}

}  // namespace
}  // namespace dialogs
