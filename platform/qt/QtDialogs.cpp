// Modal dialogs built from the program's dialog templates, and the messages to their
// controls, on Qt Widgets.
//
// A template's positions and sizes are dialog units: one horizontal unit is a quarter of
// the dialog font's average character width, one vertical unit an eighth of its height.
// Each control becomes one widget placed at its template rectangle; nothing is laid out
// by Qt. The dialog keeps the template's tab order and answers the control messages of
// platform/Dialog.hpp the way the program's dialogs use them.

#include "platform/Dialog.hpp"
#include "platform/Resources.hpp"
#include "platform/Utf8.hpp"
#include "platform/qt/QtWindow.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTimer>
#include <QValidator>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

namespace platform {

namespace {

constexpr int QtLineEditMaxLength = 32767;

// Letters whose mean advance is the font's average character width.
constexpr const char* AverageWidthSample = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

struct DialogUnits {
    double Horizontal = 1;  // pixels per horizontal unit
    double Vertical = 1;    // pixels per vertical unit

    int X(int units) const { return int(std::lround(units * Horizontal)); }
    int Y(int units) const { return int(std::lround(units * Vertical)); }
};

DialogUnits UnitsOf(const QFont& font)
{
    const QFontMetrics metrics(font);
    const QString sample = QString::fromLatin1(AverageWidthSample);
    const double average = double(metrics.horizontalAdvance(sample)) / double(sample.size());
    return { average / 4.0, double(metrics.height()) / 8.0 };
}

QString FromText(LPARAM text) { return QString::fromUtf8(reinterpret_cast<const char*>(text)); }

// Copies at most size - 1 bytes of `text` and a terminator, never cutting a character in
// two; gives the count of bytes copied.
LRESULT CopyText(const QString& text, char* buffer, WPARAM size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    const QByteArray bytes = text.toUtf8();
    const std::size_t count
        = WholeCharacters(std::string_view(bytes.constData(), std::size_t(bytes.size())), std::size_t(size) - 1).size();
    std::memcpy(buffer, bytes.constData(), count);
    buffer[count] = '\0';
    return LRESULT(count);
}

// The typing limit of a single-line edit, counted in bytes of UTF-8 as the program's text
// buffers count them. An edit that would make the text longer than the limit and longer
// than it was is refused; a text set from the program may be longer, and can be shortened.
class ByteLimit final : public QValidator {
public:
    ByteLimit(QLineEdit* edit, int limit)
        : QValidator(edit)
        , Limit(limit)
        , Current(Utf8Size(edit->text()))
    {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { Current = Utf8Size(text); });
    }

    void SetLimit(int limit) { Limit = limit; }
    // A text about to be set from the program: it stands whatever its length.
    void Accept(const QString& text) { Current = Utf8Size(text); }

    State validate(QString& input, int&) const override
    {
        const qsizetype size = Utf8Size(input);
        return (size <= Limit || size <= Current) ? Acceptable : Invalid;
    }

private:
    static qsizetype Utf8Size(const QString& text) { return text.toUtf8().size(); }

    qsizetype Limit;
    qsizetype Current;  // the bytes of the edit's text now
};

struct Control {
    int Id = -1;
    QWidget* Widget = nullptr;
    QButtonGroup* Group = nullptr;  // the radio group of an automatic radio button
    bool Sorted = false;            // a combo box that keeps its items sorted
    ByteLimit* Limit = nullptr;     // the typing limit of an edit, once one was set
};

// The dialog window: a QDialog that is also the HWND the handler sees.
class TemplateDialog final : public QDialog, public Window {
public:
    TemplateDialog(QWidget* parent, const DialogTemplate& dialogTemplate, DialogHandler& handler)
        : QDialog(parent, WindowFlagsFor(Qt::Dialog, dialogTemplate.Style))
        , Handler(handler)
    {
        Build(dialogTemplate);
    }

    QWidget* Widget() override { return this; }

    // Closes the dialog with `result`; before the dialog runs (from the setup step), it
    // then never shows.
    void End(int result)
    {
        if (Running) {
            done(result);
        } else {
            Ended = true;
            EarlyResult = result;
        }
    }

    int Run()
    {
        Handler.SetupWindow(this);
        if (Ended)
            return EarlyResult;
        FocusFirstTabStop();
        Running = true;
        const int result = exec();
        Running = false;
        return result;
    }

    LRESULT Send(int id, UINT message, WPARAM wParam, LPARAM lParam);

    // Escape, Cancel and the system menu's Close.
    void reject() override { End(IDCANCEL); }
    void accept() override { Handler.Ok(this); }

protected:
    void showEvent(QShowEvent* event) override
    {
        QDialog::showEvent(event);
        // Without a window manager nothing gives the new window the keyboard.
        QTimer::singleShot(0, this, [this] { activateWindow(); });
    }

private:
    void Build(const DialogTemplate& dialogTemplate);
    QWidget* MakeControl(const DialogControlTemplate& control, QButtonGroup*& radioGroup);
    void FocusFirstTabStop();
    Control* Find(int id);

    DialogHandler& Handler;
    DialogUnits Units;
    std::vector<Control> Controls;
    bool Running = false;
    bool Ended = false;
    int EarlyResult = IDCANCEL;
};

void TemplateDialog::Build(const DialogTemplate& dialogTemplate)
{
    setWindowTitle(QString::fromUtf8(dialogTemplate.Caption.data(), qsizetype(dialogTemplate.Caption.size())));
    setModal(true);
    Units = UnitsOf(font());
    setFixedSize(Units.X(dialogTemplate.Width), Units.Y(dialogTemplate.Height));

    QButtonGroup* radioGroup = nullptr;
    QWidget* previousTabStop = nullptr;
    for (const DialogControlTemplate& control : dialogTemplate.Controls) {
        if (control.Style & WS_GROUP)
            radioGroup = nullptr;
        Control made { control.Id, MakeControl(control, radioGroup), nullptr, false };
        made.Sorted = control.Kind == ControlKind::ComboBox && (control.Style & CBS_SORT);
        if (qobject_cast<QRadioButton*>(made.Widget))
            made.Group = radioGroup;
        if (made.Widget->focusPolicy() & Qt::TabFocus) {
            if (previousTabStop)
                QWidget::setTabOrder(previousTabStop, made.Widget);
            previousTabStop = made.Widget;
        }
        Controls.push_back(made);
    }
}

QWidget* TemplateDialog::MakeControl(const DialogControlTemplate& control, QButtonGroup*& radioGroup)
{
    const QString text = QString::fromUtf8(control.Text.data(), qsizetype(control.Text.size()));
    const Qt::FocusPolicy tabStop = (control.Style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus;
    QRect rect(Units.X(control.X), Units.Y(control.Y), Units.X(control.Width), Units.Y(control.Height));
    QWidget* widget = nullptr;

    switch (control.Kind) {
    case ControlKind::Static: {
        auto* label = new QLabel(text, this);
        Qt::Alignment horizontal = Qt::AlignLeft;
        if ((control.Style & 0x3) == SS_CENTER)
            horizontal = Qt::AlignHCenter;
        else if ((control.Style & 0x3) == SS_RIGHT)
            horizontal = Qt::AlignRight;
        label->setAlignment(horizontal | Qt::AlignTop);
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        widget = label;
        break;
    }
    case ControlKind::Edit:
        if (control.Style & ES_MULTILINE) {
            auto* edit = new QPlainTextEdit(text, this);
            edit->setReadOnly(true);
            edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            edit->document()->setDocumentMargin(1);
            if (!(control.Style & WS_BORDER))
                edit->setFrameShape(QFrame::NoFrame);
            edit->setFocusPolicy(tabStop);
            widget = edit;
        } else {
            auto* edit = new QLineEdit(text, this);
            edit->setFrame((control.Style & WS_BORDER) != 0);
            edit->setFocusPolicy(tabStop);
            widget = edit;
        }
        break;
    case ControlKind::Button:
        if ((control.Style & 0xF) == BS_AUTORADIOBUTTON) {
            auto* radio = new QRadioButton(text, this);
            radio->setAutoExclusive(false);
            if (!radioGroup) {
                radioGroup = new QButtonGroup(this);
                radioGroup->setExclusive(true);
            }
            radioGroup->addButton(radio);
            radio->setFocusPolicy(tabStop);
            widget = radio;
        } else {
            auto* button = new QPushButton(text, this);
            button->setDefault((control.Style & 0xF) == BS_DEFPUSHBUTTON);
            button->setFocusPolicy(tabStop);
            const int id = control.Id;
            connect(button, &QPushButton::clicked, this, [this, id] {
                if (id == IDOK)
                    Handler.Ok(this);
                else if (id == IDCANCEL)
                    End(IDCANCEL);
            });
            widget = button;
        }
        break;
    case ControlKind::ComboBox: {
        auto* combo = new QComboBox(this);
        combo->setEditable(false);
        combo->setFocusPolicy(tabStop);
        // The template's height includes the open list; the closed box is as high as
        // its font asks.
        const int closedHeight = combo->sizeHint().height();
        const int itemHeight = std::max(1, QFontMetrics(combo->font()).height());
        combo->setMaxVisibleItems(std::max(1, (rect.height() - closedHeight) / itemHeight));
        rect.setHeight(closedHeight);
        widget = combo;
        break;
    }
    }

    widget->setGeometry(rect);
    if (control.Style & WS_DISABLED)
        widget->setEnabled(false);
    if (!(control.Style & WS_VISIBLE))
        widget->hide();
    return widget;
}

void TemplateDialog::FocusFirstTabStop()
{
    for (const Control& control : Controls) {
        QWidget* widget = control.Widget;
        if (widget->isEnabled() && !widget->isHidden() && (widget->focusPolicy() & Qt::TabFocus)) {
            widget->setFocus(Qt::TabFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(widget))
                edit->selectAll();
            return;
        }
    }
}

Control* TemplateDialog::Find(int id)
{
    for (Control& control : Controls)
        if (control.Id == id)
            return &control;
    return nullptr;
}

// Where a sorted combo box puts a new item: after every item that does not sort after it.
int SortedPosition(const QComboBox& combo, const QString& text)
{
    int position = 0;
    while (position < combo.count() && QString::compare(combo.itemText(position), text, Qt::CaseInsensitive) <= 0)
        ++position;
    return position;
}

// The first item from `start` on, wrapping round, whose text begins with `prefix`
// without regard to case; -1 when none.
int FindPrefix(const QComboBox& combo, int start, const QString& prefix)
{
    const int count = combo.count();
    for (int step = 0; step < count; ++step) {
        const int index = (start + step) % count;
        if (combo.itemText(index).startsWith(prefix, Qt::CaseInsensitive))
            return index;
    }
    return -1;
}

LRESULT TemplateDialog::Send(int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    Control* control = Find(id);
    if (!control)
        return 0;
    QWidget* widget = control->Widget;
    auto* lineEdit = qobject_cast<QLineEdit*>(widget);
    auto* textEdit = qobject_cast<QPlainTextEdit*>(widget);
    auto* button = qobject_cast<QAbstractButton*>(widget);
    auto* combo = qobject_cast<QComboBox*>(widget);

    switch (message) {
    case WM_SETTEXT: {
        // The texts of edits only: the program sets no other control's text.
        const QString text = lParam ? FromText(lParam) : QString();
        if (lineEdit) {
            if (control->Limit)
                control->Limit->Accept(text);
            lineEdit->setText(text);
        } else if (textEdit) {
            textEdit->setPlainText(text);
        } else {
            return 0;
        }
        return 1;
    }
    case WM_GETTEXT:
        if (lineEdit)
            return CopyText(lineEdit->text(), reinterpret_cast<char*>(lParam), wParam);
        if (textEdit)
            return CopyText(textEdit->toPlainText(), reinterpret_cast<char*>(lParam), wParam);
        return CopyText(QString(), reinterpret_cast<char*>(lParam), wParam);
    case EM_LIMITTEXT:
        if (lineEdit) {
            const int limit = (wParam == 0 || wParam > WPARAM(QtLineEditMaxLength)) ? QtLineEditMaxLength : int(wParam);
            if (control->Limit) {
                control->Limit->SetLimit(limit);
            } else {
                control->Limit = new ByteLimit(lineEdit, limit);
                lineEdit->setValidator(control->Limit);
            }
        }
        return 0;
    case BM_SETCHECK:
        if (button && button->isCheckable()) {
            // An explicit check state may leave a radio group with none or with two
            // buttons checked, as the program asks.
            if (control->Group)
                control->Group->setExclusive(false);
            button->setChecked(wParam != 0);
            if (control->Group)
                control->Group->setExclusive(true);
        }
        return 0;
    case BM_GETCHECK:
        return (button && button->isChecked()) ? 1 : 0;
    case CB_ADDSTRING: {
        if (!combo || !lParam)
            return CB_ERR;
        const QString text = FromText(lParam);
        const int position = control->Sorted ? SortedPosition(*combo, text) : combo->count();
        const bool hadSelection = combo->currentIndex() >= 0;
        combo->insertItem(position, text);
        if (!hadSelection)
            combo->setCurrentIndex(-1);  // adding an item selects nothing
        return position;
    }
    case CB_GETCURSEL:
        return (combo && combo->currentIndex() >= 0) ? combo->currentIndex() : CB_ERR;
    case CB_SELECTSTRING: {
        if (!combo || !lParam || combo->count() == 0)
            return CB_ERR;
        // wParam: the item before the first one searched; -1 searches from the top.
        const intptr_t after = intptr_t(wParam);
        const int start = (after < 0 || after >= combo->count() - 1) ? 0 : int(after) + 1;
        const int index = FindPrefix(*combo, start, FromText(lParam));
        if (index < 0)
            return CB_ERR;
        combo->setCurrentIndex(index);
        return index;
    }
    case CB_GETLBTEXTLEN:
    case CB_GETLBTEXT: {
        const intptr_t index = intptr_t(wParam);
        if (!combo || index < 0 || index >= combo->count())
            return CB_ERR;
        const QByteArray bytes = combo->itemText(int(index)).toUtf8();
        if (message == CB_GETLBTEXT) {
            if (!lParam)
                return CB_ERR;
            char* buffer = reinterpret_cast<char*>(lParam);
            std::memcpy(buffer, bytes.constData(), std::size_t(bytes.size()));
            buffer[bytes.size()] = '\0';
        }
        return LRESULT(bytes.size());
    }
    default:
        return 0;
    }
}

TemplateDialog* AsDialog(HWND window) { return dynamic_cast<TemplateDialog*>(window); }

// The owner's client area: below the menu bar of a main window.
QPoint ClientOrigin(QWidget* owner)
{
    if (!owner)
        return {};
    QWidget* client = owner;
    if (auto* main = qobject_cast<QMainWindow*>(owner); main && main->centralWidget())
        client = main->centralWidget();
    return client->mapToGlobal(QPoint(0, 0));
}

int RunDialog(HWND owner, const DialogTemplate* dialogTemplate, DialogHandler& handler)
{
    if (!dialogTemplate || !qApp)
        return -1;
    QWidget* ownerWidget = owner ? owner->Widget() : nullptr;
    QPointer<QWidget> ownerWindow = ownerWidget ? ownerWidget->window() : nullptr;

    int result = IDCANCEL;
    {
        TemplateDialog dialog(ownerWindow, *dialogTemplate, handler);
        const DialogUnits units = UnitsOf(dialog.font());
        dialog.move(ClientOrigin(ownerWidget) + QPoint(units.X(dialogTemplate->X), units.Y(dialogTemplate->Y)));
        result = dialog.Run();
    }
    if (ownerWindow)
        ownerWindow->activateWindow();
    return result;
}

}  // namespace

void EndDialog(HWND dialog, int result)
{
    if (TemplateDialog* running = AsDialog(dialog))
        running->End(result);
}

int DialogBox(HWND owner, int id, DialogHandler& handler)
{
    return RunDialog(owner, FindDialog(id), handler);
}

int DialogBox(HWND owner, std::string_view name, DialogHandler& handler)
{
    return RunDialog(owner, FindDialog(name), handler);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    TemplateDialog* target = AsDialog(dialog);
    return target ? target->Send(id, message, wParam, lParam) : 0;
}

}  // namespace platform
