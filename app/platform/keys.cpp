/*
 * Maps toolkit key codes onto the layer's Key values and keeps one process-wide table of held
 * keys, indexed by those values. trackKeyEvent writes the table from press and release events,
 * keyHeld reads it, and releaseHeldKeys clears it when focus or activation is lost.
 */
#include "app/platform/keys.h"

#include "app/platform/qt_keys.h"

#include <QKeyEvent>

#include <array>

namespace ombrel::platform {

namespace {

std::array<bool, 256>& held()
{
    // A function-local static, built on first use and zero-initialised, so every key starts
    // released.
    static std::array<bool, 256> keys{};
    return keys;
}

void setHeld(Key key, bool down)
{
    auto const index = static_cast<int>(key);
    // Key::Other and values outside the table are dropped, so an unmapped key never marks a slot
    // as held.
    if (key != Key::Other && index > 0 && index < 256)
        held()[static_cast<std::size_t>(index)] = down;
}

} // namespace

Key keyFromQt(int qtKey)
{
    // The toolkit's letter and digit codes are contiguous, so an offset maps them. For example,
    // Key_C is Key_A + 2, which gives 'C'.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return static_cast<Key>('A' + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return static_cast<Key>('0' + (qtKey - Qt::Key_0));
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (qtKey - Qt::Key_F1));
    switch (qtKey) {
    case Qt::Key_Backspace: return Key::Backspace;
    case Qt::Key_Tab:
    // Shift+Tab arrives as Backtab, and both map to Tab.
    case Qt::Key_Backtab: return Key::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return Key::Return;
    case Qt::Key_Shift: return Key::Shift;
    case Qt::Key_Control: return Key::Control;
    case Qt::Key_Alt: return Key::Alt;
    case Qt::Key_Escape: return Key::Escape;
    case Qt::Key_Space: return Key::Space;
    case Qt::Key_PageUp: return Key::PageUp;
    case Qt::Key_PageDown: return Key::PageDown;
    case Qt::Key_End: return Key::End;
    case Qt::Key_Home: return Key::Home;
    case Qt::Key_Left: return Key::Left;
    case Qt::Key_Up: return Key::Up;
    case Qt::Key_Right: return Key::Right;
    case Qt::Key_Down: return Key::Down;
    case Qt::Key_Delete: return Key::Delete;
    default: return Key::Other;
    }
}

void trackKeyEvent(QKeyEvent const& event)
{
    // Any event that is not a press counts as a release.
    bool const press = event.type() == QEvent::KeyPress;
    // An auto-repeated key stays held through its synthetic releases.
    if (!press && event.isAutoRepeat())
        return;
    Key const key = keyFromQt(event.key());
    setHeld(key, press);
    if (key != Key::Shift && key != Key::Control && key != Key::Alt) {
        // A modifier pressed before the focus arrived sent no event of its
        // own; the modifiers of any other key tell its state.
        auto const modifiers = event.modifiers();
        setHeld(Key::Shift, modifiers.testFlag(Qt::ShiftModifier));
        setHeld(Key::Control, modifiers.testFlag(Qt::ControlModifier));
        setHeld(Key::Alt, modifiers.testFlag(Qt::AltModifier));
    }
}

bool keyHeld(Key key)
{
    auto const index = static_cast<int>(key);
    return key != Key::Other && index > 0 && index < 256 && held()[static_cast<std::size_t>(index)];
}

void releaseHeldKeys() { held().fill(false); }

} // namespace ombrel::platform
