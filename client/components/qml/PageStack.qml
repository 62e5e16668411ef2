import QtQuick
import QtQuick.Templates as T

// A page stack whose pages slide in from the trailing edge and back out on pop. Built on
// the bare template, so the screens that use it load no control style.
T.StackView {
    id: stack

    component Slide: Transition {
        id: slide
        property real startX
        property real endX
        XAnimator {
            from: stack.mirrored ? -slide.startX : slide.startX
            to: stack.mirrored ? -slide.endX : slide.endX
            duration: 400
            easing.type: Easing.OutCubic
        }
    }

    pushEnter: Slide { startX: stack.width; endX: 0 }
    pushExit: Slide { startX: 0; endX: -stack.width }
    popEnter: Slide { startX: -stack.width; endX: 0 }
    popExit: Slide { startX: 0; endX: stack.width }
    replaceEnter: Slide { startX: stack.width; endX: 0 }
    replaceExit: Slide { startX: 0; endX: -stack.width }
}
