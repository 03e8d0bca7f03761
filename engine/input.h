#pragma once
// Input as game code reads it: touches with phases, the mouse, keys. Sources (SDL in a window,
// ScriptedInput in tests and headless runs) feed raw events; the runtime turns them into this
// frame's state at the start of every frame. Without real touches, the held left mouse button
// reads as one touch with finger id 0.

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "engine/math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position;       ///< screen pixels, origin bottom-left
    Vec2 deltaPosition;  ///< since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

/// Key codes the engine knows (a window source maps its own codes onto these).
enum class Key : int {
    None = 0,
    Escape,
    Space,
    Return,
    Backspace,
    Tab,
    Left,
    Right,
    Up,
    Down,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    Count
};

/// Raw events in, per-frame state out.
class InputState {
  public:
    // ---- raw events (from a source; applied at the next BeginFrame) ----
    void TouchDown(int fingerId, Vec2 pos);
    void TouchMove(int fingerId, Vec2 pos);
    void TouchUp(int fingerId, Vec2 pos);
    void TouchCancel(int fingerId);
    void MouseMove(Vec2 pos);
    void MouseButton(int button, bool down);
    void KeyEvent(Key key, bool down);
    /// Forget everything held (focus lost).
    void Reset();

    /// Turn the events since the last frame into this frame's state.
    void BeginFrame();

    // ---- this frame ----
    int TouchCount() const { return static_cast<int>(touches_.size()); }
    /// The i-th touch; a default touch at (0, 0) when there is none.
    Touch GetTouch(int i) const;
    Vec2 MousePosition() const { return mousePos_; }
    bool GetMouseButton(int b) const { return b >= 0 && b < 3 && mouseHeld_[b]; }
    bool GetMouseButtonDown(int b) const { return b >= 0 && b < 3 && mouseDown_[b]; }
    bool GetMouseButtonUp(int b) const { return b >= 0 && b < 3 && mouseUp_[b]; }
    bool GetKey(Key k) const { return keyHeld_[Index(k)]; }
    bool GetKeyDown(Key k) const { return keyDown_[Index(k)]; }
    bool GetKeyUp(Key k) const { return keyUp_[Index(k)]; }
    bool AnyKeyDown() const;

  private:
    enum class Kind : uint8_t { Down, Move, Up, Cancel, MouseMove, MouseButton, Key };
    struct Event {
        Kind kind;
        int id;
        Vec2 pos;
        bool down;
    };
    struct Finger {
        int id;
        Vec2 pos;
        Vec2 prevPos;
        TouchPhase phase;
        bool real;  // from a touch source, not the mouse
    };
    static size_t Index(Key k) { return static_cast<size_t>(k); }
    Finger* FindFinger(int id);

    std::vector<Event> events_;    // arrived since the last frame
    std::vector<Event> deferred_;  // a finger's second phase change waits a frame
    std::vector<Finger> fingers_;
    std::vector<Touch> touches_;
    Vec2 mousePos_;
    Vec2 lastMouseTouch_;
    std::array<bool, 3> mouseHeld_{}, mouseDown_{}, mouseUp_{};
    std::array<bool, static_cast<size_t>(Key::Count)> keyHeld_{}, keyDown_{}, keyUp_{};
};

/// Input of the current runtime.
namespace Input {
int TouchCount();
Touch GetTouch(int i);
Vec2 MousePosition();
bool GetMouseButton(int button);
bool GetMouseButtonDown(int button);
bool GetMouseButtonUp(int button);
bool GetKey(Key key);
bool GetKeyDown(Key key);
bool GetKeyUp(Key key);
}  // namespace Input

/// Feeds raw events into the runtime's input once per frame, before the frame's state is built.
class InputSource {
  public:
    virtual ~InputSource() = default;
    virtual void Pump(InputState& input, int64_t frame) = 0;
};

/// A script of input events by frame number, for tests and headless runs. Pump() pushes the
/// events due by the current frame into the runtime's input.
class ScriptedInput final : public InputSource {
  public:
    /// Events for frame n (relative to the frame Pump() first sees).
    ScriptedInput& At(int64_t frame);
    ScriptedInput& Down(int finger, Vec2 pos);
    ScriptedInput& Move(int finger, Vec2 pos);
    ScriptedInput& Up(int finger, Vec2 pos);
    ScriptedInput& Cancel(int finger);
    ScriptedInput& Press(Key key);
    ScriptedInput& Release(Key key);
    /// A drag from a to b over `frames` frames starting at frame `start`, ending with Up.
    ScriptedInput& Drag(int finger, Vec2 a, Vec2 b, int64_t start, int frames);

    void Pump(InputState& input, int64_t frame) override;
    bool Done() const { return next_ >= steps_.size(); }

  private:
    struct Step {
        int64_t frame;
        int kind;
        int id;
        Vec2 pos;
    };
    std::vector<Step> steps_;
    size_t next_ = 0;
    int64_t cursor_ = 0;
    int64_t origin_ = -1;
};

}  // namespace engine
