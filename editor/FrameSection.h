#pragma once
// One named section of a contact in the editor: the name box, the field rows
// stacked top to bottom and the notes. The rows' screen order is their order:
// moving a row changes its position, and the save numbers rows by position.
//
//   TFrmSection* s = new TFrmSection(parent, /*IsNew*/ false, "Home", settings);
//   s->AddField("Phone", "555 1234", 17);
//   s->OnFieldActionChanged = [](const QString& action, const QString& value) { ... };

#include "FrameField.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

// Whether a dropped file lies in the linked-files folder or below it (whole
// path components, letter case counts); such a file is stored relative to the
// folder with "/" separators, any other by its full path.
QString LinkedFileValue(const QString& filePath, const QString& filesFolder);
// A file from elsewhere copied into the linked-files folder, which is the
// only place values are opened from: its name there (the file's own, or with
// " (2)", " (3)" ... before its type when another file holds that name; the
// file already there when it holds the same bytes). Empty when it cannot be
// copied, with the reason in Why.
QString CopyIntoFilesFolder(const QString& filePath, const QString& filesFolder, QString* Why = nullptr);
// The non-empty values of an address part joined by ", ": in row order for
// AddressOrder 0 and 2, in reverse row order for any other value.
QString JoinAddressPart(const QStringList& values, int addressOrder);

class TFrmSection : public QWidget {
    Q_OBJECT
public:
    using TFieldActionChanged = std::function<void(const QString& action, const QString& value)>;
    using TMapAction = std::function<void(const QString& Address, const QString& ExtendedAddress,
                                          const QString& Street, const QString& Suburb, const QString& City,
                                          const QString& Region, const QString& Zip, const QString& Nation,
                                          const QString& Geo)>;
    using TChange = TFrmField::TChange;
    using TFieldEnter = std::function<void(TFrmField* field)>;
    using TActionPluginMenu = TFrmField::TActionPluginMenu;

    static constexpr int kNameHeight = 26;
    static constexpr int kNotesHeight = 60;

    TFrmSection(QWidget* owner, bool isNew, const QString& name, const TEditorSettings& settings = {});
    ~TFrmSection() override;

    QString GetSectionName() const;
    void SetSectionName(const QString& text);
    void SetOldName(const QString& text) { OldName = text; }
    void SetIsNew(bool value);
    void SetNamesOnly(bool value) { NamesOnly = value; }
    void SetId(qint64 id) { Id = id; }
    void SetOnFieldActionChanged(TFieldActionChanged h) { OnFieldActionChanged = std::move(h); }
    void SetOnMapAction(TMapAction h) { OnMapAction = std::move(h); }
    void SetOnFieldEnter(TFieldEnter h) { OnFieldEnter = std::move(h); }
    void SetOnActionPluginMenu(TActionPluginMenu h) { OnActionPluginMenu = std::move(h); }
    const TEditorSettings& GetSettings() const { return Settings; }
    // Where the rows added from now on look their fields up.
    void SetPredefined(IPredefinedData* Predefined) { Settings.Predefined = Predefined; }

    // Adds a row below the current row (first when there is none); FieldId 0
    // makes a new row. The row becomes the current row.
    TFrmField* AddField(const QString& name, const QString& value, qint64 fieldId);
    int FieldCount() const { return int(Rows.size()); }
    TFrmField* GetField(int index) const { return Rows.value(index); }
    int IndexOfField(const TFrmField* row) const;
    // Frees the row and closes the gap it leaves.
    void RemoveField(TFrmField* row);
    void ClearFields();
    void ResetFieldPosition() { CurrentRow = nullptr; }
    TFrmField* GetCurrentRow() const { return CurrentRow; }
    // Moves the current row one place; returns the row it passed, or none.
    TFrmField* MoveCurrentField(bool down);

    QString GetNotes() const;
    void SetNotes(const QString& text);
    QPlainTextEdit* EditNotes(const QString& defaultText);
    bool IsNotesModified() const;
    QLineEdit* GetNameBox() const { return EdSection; }
    QPlainTextEdit* GetNotesBox() const { return EdMemo; }

    // The trimmed name differs from the stored one, or the notes were edited.
    bool IsModified() const;
    bool IsOrderChanged() const { return OrderNo != StoredOrderNo; }
    // Nothing worth keeping: no row holds a value and there are no notes.
    bool IsEmpty() const;
    void SetSectionTop(int top);
    void SetNotesTabOrder();
    // The values of all rows in row order, each followed by CR LF.
    QString GetSectionText() const;
    // After a successful save: what is shown becomes the stored state.
    void MarkStored();

    QString GetAddress();
    QString GetExtendedAddress();
    QString GetStreet();
    QString GetSuburb();
    QString GetCity();
    QString GetRegion();
    QString GetZip();
    QString GetNation();
    QString GetGeo();

    // What the rows call back.
    void RowEntered(TFrmField* row);
    void DispatchFieldAction(const QString& action, const QString& value);
    void FieldHeightChanged(int delta);
    // Files dropped on the current file or image row; the first one is used.
    void FileDropped(const QStringList& files);
    bool AcceptsFileDrop() const { return dropEnabled_; }

    bool IsNew = true;
    bool NamesOnly = false;
    qint64 Id = 0;
    QString OldName;
    int OrderNo = 0;
    int StoredOrderNo = 0;
    int RowCounter = 0;
    int SavedTop = 0;

    TFieldActionChanged OnFieldActionChanged;
    TMapAction OnMapAction;
    TChange OnChange;
    TFieldEnter OnFieldEnter;
    TActionPluginMenu OnActionPluginMenu;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString GetFieldsOfType(const QString& type);
    void Relayout();
    void UpdateHeight();
    void Paint(QWidget* w, QPalette::ColorRole role, const QColor& colour);
    void ForgetRow(QObject* row);

    TEditorSettings Settings;
    QWidget* PanelSection = nullptr;
    QLineEdit* EdSection = nullptr;
    QWidget* PanelFields = nullptr;
    QVBoxLayout* FieldsLayout = nullptr;
    QWidget* PanelNotes = nullptr;
    QPlainTextEdit* EdMemo = nullptr;
    QList<TFrmField*> Rows;
    QPointer<TFrmField> CurrentRow;
    QColor NormalColor;
    bool dropEnabled_ = false;
    QObject* enteredBox_ = nullptr;
};
