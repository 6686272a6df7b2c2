// An ordered list of images of one size, handed out as icons by position.
#pragma once

#include <QIcon>
#include <QList>
#include <QObject>

class TImageList : public QObject
{
    Q_OBJECT

public:
    explicit TImageList(QObject *owner = nullptr);

    int Count() const { return static_cast<int>(m_images.size()); }
    // Appends image and returns its position.
    int Add(const QIcon &image);
    // Image index as an icon; a null icon when index is outside the list.
    QIcon GetIcon(int index) const;

private:
    QList<QIcon> m_images;
};
