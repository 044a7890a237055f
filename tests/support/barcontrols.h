#pragma once

// The bar's fixed controls as tests see them: found by their object names, as assistive tools and
// the end-to-end tests find them, since the bar keeps its widgets to itself.
#include "app/picture.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

namespace barcontrols {

template <class T, class Bar> T* Find(const Bar& bar, const char* name) {
    const QWidget* widget = &*bar;
    return widget->findChild<T*>(QString::fromLatin1(name));
}

template <class Bar> QFrame* Panel1(const Bar& bar) {
    return Find<QFrame>(bar, "Panel1");
}
template <class Bar> QLabel* Label1(const Bar& bar) {
    return Find<QLabel>(bar, "Label1");
}
template <class Bar> kovalt::Picture* JvImage1(const Bar& bar) {
    return Find<kovalt::Picture>(bar, "JvImage1");
}
template <class Bar> kovalt::Picture* JvImage2(const Bar& bar) {
    return Find<kovalt::Picture>(bar, "JvImage2");
}
template <class Bar> kovalt::Picture* JvImage3(const Bar& bar) {
    return Find<kovalt::Picture>(bar, "JvImage3");
}
template <class Bar> kovalt::Picture* JvImage4(const Bar& bar) {
    return Find<kovalt::Picture>(bar, "JvImage4");
}
template <class Bar> kovalt::Picture* JvImage5(const Bar& bar) {
    return Find<kovalt::Picture>(bar, "JvImage5");
}
template <class Bar> QProgressBar* JvProgressBar1(const Bar& bar) {
    return Find<QProgressBar>(bar, "JvProgressBar1");
}
template <class Bar> QTimer* Timer1(const Bar& bar) {
    return Find<QTimer>(bar, "Timer1");
}

} // namespace barcontrols
