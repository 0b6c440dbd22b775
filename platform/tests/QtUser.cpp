// The contract's user on the Qt backend: a modal box or dialog is answered from a timer
// that fires once it runs, through its widgets, as a user's clicks and keys would.
#include "platform/Window.hpp"
#include "platform/qt/QtWindow.hpp"
#include "platform/tests/ContractUser.hpp"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace platform::contract {

namespace {

// Points at the caller's table, not at a copy, so that table must outlive every test that looks up
// a control.
const ResourceTable* Resources = nullptr;
// Filled by the answers AnswerNextMessageBox sets up and emptied in FinishTest, so it holds the
// boxes of one test.
std::vector<ShownBox> Boxes;

QString FromText(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Runs `answer` on the modal widget once the next modal box or dialog is up.
void WhenModal(std::function<void(QWidget*)> answer)
{
    // The timer fires in the next event loop that runs, which is the modal box's own when the box
    // opens next. So this is called before the code that opens the box, and no events may run in
    // between, or the answer finds no modal widget and the test fails. One call answers one box.
    QTimer::singleShot(0, [answer = std::move(answer)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            ADD_FAILURE() << "no modal box or dialog is up";
            return;
        }
        answer(modal);
    });
}

// The widget of control `id`: the dialog's direct children are its template's controls,
// in template order. The template is the one whose caption the dialog shows.
QWidget* ControlWidget(HWND dialog, int id)
{
    QWidget* widget = dialog != nullptr ? dialog->Widget() : nullptr;
    if (widget == nullptr || Resources == nullptr)
        return nullptr;
    const QList<QWidget*> children = widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (const DialogTemplate& form : Resources->Dialogs) {
        // The caption picks the template, and child i is then taken as control i. If two templates
        // share a caption, one that lacks the id does not end the search.
        if (FromText(form.Caption) != widget->windowTitle())
            continue;
        // A wrong count fails the test but the search goes on; `value` below gives null for an
        // index past the last child instead of reading out of range.
        EXPECT_EQ(children.size(), qsizetype(form.Controls.size()));
        for (std::size_t i = 0; i < form.Controls.size(); ++i)
            if (form.Controls[i].Id == id)
                return children.value(qsizetype(i));
    }
    ADD_FAILURE() << "no control " << id;
    return nullptr;
}

// The menu item with this text, in the bar or one of its popups.
QAction* FindAction(const QList<QAction*>& actions, const QString& text)
{
    for (QAction* action : actions) {
        // An action with a popup is searched inside and its own text is not compared, so a popup's
        // title cannot be taken for an item. The first match in menu order wins.
        if (action->menu() != nullptr) {
            if (QAction* inner = FindAction(action->menu()->actions(), text))
                return inner;
        } else if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

const MenuItemTemplate* FindItem(const std::vector<MenuItemTemplate>& items, UINT command)
{
    for (const MenuItemTemplate& item : items) {
        // Popups and separators are no commands, so their ids are passed over; a popup's items are
        // still searched by the recursion below.
        if (item.Id == command && !(item.Flags & (MF_POPUP | MF_SEPARATOR)))
            return &item;
        if (const MenuItemTemplate* inner = FindItem(item.Items, command))
            return inner;
    }
    return nullptr;
}

}  // namespace

void StartBackend(const ResourceTable& resources)
{
    // Static because a QApplication needs argc and argv to stay valid for as long as it lives.
    static int argc = 1;
    static char name[] = "BackendContractQtTest";
    static char* argv[] = { name, nullptr };
    StartPlatform(argc, argv);
    RegisterResources(resources);
    Resources = &resources;
}

void FinishTest()
{
    Boxes.clear();
    // Objects given to deleteLater are destroyed here by name of the event, since processEvents
    // alone leaves deferred deletes waiting when no event loop is running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void PaintNow(HWND window)
{
    auto* main = qobject_cast<QMainWindow*>(window->Widget());
    // A failed ASSERT leaves only this helper; the calling test goes on with the failure recorded.
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->centralWidget(), nullptr);
    // The window shows its last picture on a plain expose: out of date, it is drawn anew.
    InvalidateRect(window, nullptr, true);
    (void)main->centralWidget()->grab();
}

void LetPaintsArrive(HWND window)
{
    (void)window;
    LetEventsRun();
}

void ChooseMenuItem(HWND window, int menuId, UINT command)
{
    const MenuTemplate* menu = FindMenu(menuId);
    ASSERT_NE(menu, nullptr);
    const MenuItemTemplate* item = FindItem(menu->Items, command);
    ASSERT_NE(item, nullptr);
    auto* main = qobject_cast<QMainWindow*>(window->Widget());
    ASSERT_NE(main, nullptr);
    // The command number leads to the template item, and its text to the QAction. Should two items
    // share a text, the first in the bar is triggered, whatever its command.
    QAction* action = FindAction(main->menuBar()->actions(), FromText(item->Text));
    ASSERT_NE(action, nullptr);
    // A user's click reaches only an item that is not greyed.
    if (action->isEnabled())
        action->trigger();
}

void Minimize(HWND window)
{
    window->Widget()->showMinimized();
    // The new window state is reported through events; without the wait the caller could look
    // before the window has handled them.
    LetEventsRun();
}

void Restore(HWND window)
{
    window->Widget()->showNormal();
    LetEventsRun();
}

// Runs the event loop for a fixed 20 ms, so that answers which are not queued yet, such as the
// platform's, get time to come in.
void LetEventsRun() { QTest::qWait(20); }

bool WaitFor(HWND window, const std::function<bool()>& seen, int milliseconds)
{
    (void)window;
    // Events are processed between the checks of `seen`, and the wait ends as soon as it holds, so
    // `milliseconds` is a limit and not a delay.
    return QTest::qWaitFor(seen, milliseconds);
}

void AnswerNextMessageBox()
{
    WhenModal([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        // Both texts are read before the click, because the click ends the box.
        Boxes.push_back({ box->text().toStdString(), box->windowTitle().toStdString() });
        box->button(QMessageBox::Ok)->click();
    });
}

std::vector<ShownBox> MessageBoxesShown() { return Boxes; }

void AnswerNextFileDialog(std::optional<std::string> path)
{
    WhenModal([path = std::move(path)](QWidget* modal) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // These are the object names inside Qt's own file dialog; a native dialog has no such
        // child widgets to find.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (path && name != nullptr && buttons != nullptr) {
            // The whole path typed into the name field, as a user may.
            name->setText(QFile::decodeName(path->c_str()));
            buttons->button(QDialogButtonBox::Ok)->click();
        }
        // Serves two cases: Cancel for nullopt, and a dialog that OK did not close, which would
        // otherwise keep its modal loop running and hang the test.
        if (dialog->isVisible())
            dialog->reject();
    });
}

void AnswerNextDialog(std::function<void(HWND dialog)> user, int button)
{
    WhenModal([user = std::move(user), button](QWidget* modal) {
        // A QPointer turns null if `user` ends the dialog and it is destroyed, so the checks after
        // `user` do not touch a dead object.
        QPointer<QDialog> dialog = qobject_cast<QDialog*>(modal);
        auto* window = dynamic_cast<Window*>(modal);
        ASSERT_NE(dialog, nullptr);
        ASSERT_NE(window, nullptr);
        if (user)
            user(window);
        // When `user` has already ended the dialog, for example by clicking one of its buttons, no
        // second response is given.
        if (dialog != nullptr && dialog->isVisible()) {
            if (button == IDOK)
                dialog->accept();
            else
                dialog->reject();
        }
        if (dialog != nullptr && dialog->isVisible())
            dialog->reject();  // an OK response that kept it open: the user gives up
    });
}

void Type(HWND dialog, int id, std::string_view text)
{
    auto* edit = qobject_cast<QLineEdit*>(ControlWidget(dialog, id));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    // With the old text selected, the first key replaces it. Each UTF-16 unit is then one key
    // click that carries its text, so "12" makes two, and the edit handles them as typed input.
    edit->selectAll();
    for (const QChar character : FromText(text))
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(character), Qt::NoModifier);
}

void Choose(HWND dialog, int id, std::string_view item)
{
    auto* combo = qobject_cast<QComboBox*>(ControlWidget(dialog, id));
    ASSERT_NE(combo, nullptr);
    // MatchFixedString compares the whole text but ignores case, so "line" would pick "LINE"; no
    // match gives -1.
    const int index = combo->findText(FromText(item), Qt::MatchFixedString);
    ASSERT_GE(index, 0) << "no item " << item;
    combo->setCurrentIndex(index);
}

void Click(HWND dialog, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(ControlWidget(dialog, id));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

std::string Shown(HWND dialog, int id)
{
    // The control's class decides which text is read. A check box gives its label, not its state,
    // and a missing control or another class gives an empty string.
    QWidget* widget = ControlWidget(dialog, id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text().toStdString();
    if (auto* field = qobject_cast<QPlainTextEdit*>(widget))
        return field->toPlainText().toStdString();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text().toStdString();
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentText().toStdString();
    return {};
}

}  // namespace platform::contract
