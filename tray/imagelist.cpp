/*
 * Images are only ever appended, so a position that Add returned keeps its image.
 */
#include "tray/imagelist.h"

TImageList::TImageList(QObject *owner)
    : QObject(owner)
{
}

int TImageList::Add(const QIcon &image)
{
    m_images.append(image);
    return Count() - 1;
}

QIcon TImageList::GetIcon(int index) const
{
    return index >= 0 && index < Count() ? m_images.at(index) : QIcon();
}
