// SPDX-License-Identifier: GPL-3.0-or-later
// Places a top-level window by its outer frame (the window manager's frame
// included) on X11, where Qt alone cannot: the frame is only known once the
// window manager has framed the window, and at a scale other than 1 Qt's grid
// misses the display's own pixels. Elsewhere (offscreen, Wayland) it does what
// Qt does.
#pragma once

#include <optional>

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace kronalo {

class WindowPlacement final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowPlacement)

public:
    // How the outer size is told before the window manager has framed the window.
    enum class FrameWait {
        // The first time it is needed, it waits for the window manager's answer
        // (for a window placed as it is shown).
        WhenNeeded,
        // It counts no frame until learnFrame(), just before the first showing:
        // the window is created without waiting for the window manager.
        AtShow,
    };

    // Asks the window manager which frame it will give the window (its native
    // window is created for that), without waiting for the answer. Lives as
    // long as the window.
    explicit WindowPlacement(QWidget& window, FrameWait frameWait = FrameWait::WhenNeeded);
    ~WindowPlacement() override;

    // Call before the first showing: takes the window manager's answer (waiting
    // for it if it has not come yet). True when the frame it announced makes
    // the outer size differ from what was told before, so that a window placed
    // by its outer size is to be placed again.
    bool learnFrame();

    // The outer top-left and size, in Qt's pixels.
    QPoint outerPos() const;
    QSize outerSize() const;
    // Puts the outer top-left at outerPos, with the outer bottom-right corner on
    // the display's pixel that outerPos and the outer size name. Asked before the
    // window is framed, it is done as soon as the window manager has framed it.
    void moveOuter(QPoint outerPos);
    // Call before resizing a shown window: until the next moveOuter its position
    // is where it stands now, whatever the window manager does meanwhile.
    void holdPosition();

    // Call before the window is withdrawn and mapped again: the window manager
    // frames it anew, and may put it elsewhere; it goes back where it stands now.
    void keepPlaceWhenFramedAgain();

    // The outer top-left that centres a window of the given outer size on `area`.
    static QPoint centredOuterPos(const QRect& area, QSize outerSize);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    bool onX11() const;
    bool frameKnown() const;
    // Frame margins (left, top, right, bottom), in Qt's pixels at scale 1.
    QMargins frameMargins() const;
    // The frame the window manager announced before framing the window, in the
    // display's pixels; none when no window manager answered.
    QMargins announcedMargins() const;
    void awaitFrame() const;
    // Scale from Qt's pixels to the display's, and the frame in the display's pixels.
    double nativeScale() const;
    QMargins nativeMargins() const;
    void moveToTheDisplayPixel(QPoint outerPos);
    void applyPendingPosition();

    QWidget& m_window;
    // The outer position asked for before the window manager framed the window.
    std::optional<QPoint> m_pendingOuterPos;
    std::optional<QPoint> m_heldPos;
    const FrameWait m_frameWait;
    // The request went to a window manager that answers it.
    bool m_frameAsked = false;
    // Learnt once, when first needed: the answer is read then.
    mutable bool m_frameAwaited = false;
    // The outer size was told without the frame (AtShow, before learnFrame).
    mutable bool m_answeredWithoutFrame = false;
    mutable QMargins m_announcedMargins;
    // Withdrawn to be mapped again: the frame Qt knows is the old one until the
    // window manager has framed the window again.
    bool m_framingAgain = false;
};

} // namespace kronalo
