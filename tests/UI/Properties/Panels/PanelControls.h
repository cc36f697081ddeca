#pragma once

// The controls of a panel view made from a field table, found by their style key.
#include <QAbstractButton>
#include <QLabel>
#include <QSlider>
#include <QWidget>

inline QSlider *sliderOf(QWidget *view, const QString &key)
{
    QWidget *row = view->findChild<QWidget *>(key);
    return row ? row->findChild<QSlider *>() : nullptr;
}

inline QString shownValue(QWidget *view, const QString &key)
{
    auto *label = view->findChild<QLabel *>(key + QStringLiteral(".value"));
    return label ? label->text() : QString();
}

inline QAbstractButton *buttonOf(QWidget *view, const QString &key)
{
    return view->findChild<QAbstractButton *>(key);
}
