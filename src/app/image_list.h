// A window's image list: a drop-down list with one entry per open slot, in
// slot order. Filling it or removing an entry runs no handler; a selection
// made by code runs the handler even when the index does not change, as a
// click on the list does.
#pragma once
#include <QObject>
#include <functional>

class QComboBox;

namespace vt {

class ImageList : public QObject {
  Q_OBJECT
 public:
  // handler: the list's click routine; it should return at once while
  // SuppressComboEvents() is set.
  ImageList(QComboBox* list, std::function<void()> handler);

  // One entry per slot 0 .. OpenImageCount - 1 (the slots' names), the
  // entry of slot selected chosen; no handler runs.
  void Fill(int selected);
  // Chooses index without running the handler.
  void SetIndexQuietly(int index);
  // Chooses index and runs the handler, even at the same index.
  void Select(int index);
  // Removes the entry of slot index without running the handler.
  void RemoveQuietly(int index);
  // Inserts an entry at index without running the handler.
  void InsertQuietly(int index, const QString& name);
  // The entry at index takes a new name (its selection is set again by the
  // caller); no handler runs.
  void RenameQuietly(int index, const QString& name);

  bool SuppressComboEvents() const { return suppress_; }
  void SetSuppressComboEvents(bool on) { suppress_ = on; }

 private:
  QComboBox* list_;
  std::function<void()> handler_;
  bool suppress_ = false;
};

}  // namespace vt
