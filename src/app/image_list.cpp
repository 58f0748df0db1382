/*
 * Mirrors the open slots in a combo box and runs the window's handler when the user picks an
 * entry. The connected signal fires for user choices only, so Select calls the handler itself. The
 * quiet methods raise a flag around their change, which other listeners to the list can query.
 */
#include "app/image_list.h"

#include <QComboBox>

#include "core/ModVT.h"

namespace vt {

ImageList::ImageList(QComboBox* list, std::function<void()> handler)
    : QObject(list), list_(list), handler_(std::move(handler)) {
  connect(list_, &QComboBox::activated, this, [this](int) {
    if (handler_) handler_();
  });
}

void ImageList::Fill(int selected) {
  // The earlier value is put back rather than false, so suppression set by a caller outlasts this
  // call.
  const bool was = suppress_;
  suppress_ = true;
  list_->clear();
  for (int i = 0; i < ModVT::OpenImageCount && i < kSlotCount; ++i)
    list_->addItem(QString::fromStdString(ModVT::SlotNames[i]));
  list_->setCurrentIndex(selected);
  suppress_ = was;
}

void ImageList::SetIndexQuietly(int index) {
  const bool was = suppress_;
  suppress_ = true;
  list_->setCurrentIndex(index);
  suppress_ = was;
}

void ImageList::Select(int index) {
  list_->setCurrentIndex(index);
  if (handler_) handler_();
}

void ImageList::RemoveQuietly(int index) {
  const bool was = suppress_;
  suppress_ = true;
  if (index >= 0 && index < list_->count()) list_->removeItem(index);
  suppress_ = was;
}

void ImageList::InsertQuietly(int index, const QString& name) {
  const bool was = suppress_;
  suppress_ = true;
  list_->insertItem(index, name);
  suppress_ = was;
}

void ImageList::RenameQuietly(int index, const QString& name) {
  // With index equal to the count, nothing is removed and the name is appended.
  RemoveQuietly(index);
  InsertQuietly(index, name);
}

}  // namespace vt
