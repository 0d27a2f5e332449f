#pragma once
// The small windows of the contact editor and the field actions: the
// relationship name, the photo viewer, the larger notes editor, the phone
// number with its prefix and the one-line address. The form factory makes
// them (the relationship dialog once per run or once per question, the photo
// viewer while open).
//
//   QString rel;
//   dialog.Execute("John Smith", "Acme Ltd", "Owner", rel);   // "-1" when cancelled
//   viewer->SetPhotos({"me.jpg"});

#include <QDialog>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;

// ---- TFmRelationship: the name of a link between two contacts.
//
// Two forms: the names inside the labels ("John Smith is", the name, "of
// Acme Ltd"), with a sorted choice list that the factory fills once and that
// learns each chosen name; or the names apart ("John Smith", "is", the name,
// "of", "Acme Ltd", one under the other), with the choices in the order
// given, made for one question (AskRelationshipApart).
enum class TRelationshipNames { InLabels, Apart };

class TFmRelationship : public QDialog {
    Q_OBJECT
public:
    explicit TFmRelationship(QWidget* parent = nullptr, TRelationshipNames Names = TRelationshipNames::InLabels);

    // Adds a name to the choice list, once: sorted in the InLabels form (letter
    // case aside), at the end in the Apart form. Empty names are left out.
    void AddRelationship(const QString& Name);
    // The choice list becomes Names (each once, none empty), in the list's order.
    void SetChoices(const QStringList& Names);
    void BeginUpdate();
    void EndUpdate();
    // Modal. Relationship is the chosen name, or "-1" unless OK closed the
    // dialog (so a name typed as "-1" stores nothing either); a chosen name
    // joins the choice list.
    void Execute(const QString& Name1, const QString& Name2, const QString& Initial, QString& Relationship);
    QStringList Choices() const;
    TRelationshipNames NamesForm() const { return Names; }

    QLabel* LbA = nullptr;
    QComboBox* Listbox = nullptr;
    QLabel* LbB = nullptr;
    // The fixed "is" and "of" of the Apart form (nullptr in the other).
    QLabel* LbIs = nullptr;
    QLabel* LbOf = nullptr;

private:
    TRelationshipNames Names;
};

class IRelationships;
// One question in a dialog of the Apart form made for it and freed after:
// the choices are the relationship names Links stores, in its order.
// Relationship is the answer, "-1" for Cancel.
void AskRelationshipApart(IRelationships& Links, const QString& Name1, const QString& Name2, const QString& Initial,
                          QString& Relationship, QWidget* Parent = nullptr);

// ---- TFmImage: the photos of a contact, one at a time. A photo is read
// from the Files folder only (LocateLinkedFile); one that a value names
// outside it is not read, and the viewer says so.
class TFmImage : public QWidget {
    Q_OBJECT
public:
    explicit TFmImage(QWidget* parent = nullptr);

    // Copies the names and shows the first photo.
    void SetPhotos(const QStringList& Files);
    // Whether closing stores the window's place in the PvLeft .. PvHeight preferences.
    void SetRememberPosition(bool Flag) { RememberPosition = Flag; }
    // The first photo, or the empty state; shows a hidden window.
    void ShowPhotos();
    void SetFilesFolder(const QString& Folder) { FilesFolder = Folder; }

    void First();
    void Prev();
    void Next();
    void Last();

    const QStringList& GetPhotos() const { return Photos; }
    int GetPhotoIndex() const { return PhotoIndex; }
    // Whether the shown entry holds a picture.
    bool HasPicture() const;
    QString HintText() const;

    QLabel* TheImage = nullptr;
    QLabel* TheHint = nullptr;
    QAction* A_First = nullptr;
    QAction* A_Prev = nullptr;
    QAction* A_Next = nullptr;
    QAction* A_Last = nullptr;
    QAction* A_Close = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowEntry(int Index);
    void EnableForward(bool Enabled);
    void EnableBackward(bool Enabled);

    QStringList Photos;
    int PhotoIndex = 0;
    bool RememberPosition = false;
    QString FilesFolder;
    QScrollArea* Scroller = nullptr;
};

// ---- TFmWideMemo: long notes in a larger box.
// A dialog of this property, true, is accepted when the program ends while
// it is open (a logout): what was typed in it goes where OK takes it, and
// is saved with the window that opened it. Other dialogs are cancelled.
inline constexpr char kAcceptedOnEnd[] = "acceptedOnEnd";

class TFmWideMemo : public QDialog {
    Q_OBJECT
public:
    explicit TFmWideMemo(QWidget* parent = nullptr);
    // Modal; true and the edited text on OK.
    bool Execute(const QString& Caption, QString& Text, int CaretPosition);
    QPlainTextEdit* EdNotes = nullptr;
};

// ---- TFmPhoneNumber: a number to call with the default prefix.
class TFmPhoneNumber : public QDialog {
    Q_OBJECT
public:
    explicit TFmPhoneNumber(QWidget* parent = nullptr);
    // Modal; true and both texts on OK.
    bool Execute(QString& Prefix, QString& Number);
    QLineEdit* EdPrefix = nullptr;
    QLineEdit* EdNumber = nullptr;
};

// ---- TFmOneLineAddress: a postal address as one line for the clipboard.
class TFmOneLineAddress : public QDialog {
    Q_OBJECT
public:
    // The address in one line, in major-to-minor order when Reversed.
    using TSingleLine = std::function<QString(bool Reversed, const QString& Separator)>;

    explicit TFmOneLineAddress(QWidget* parent = nullptr);
    void SetSingleLine(TSingleLine Builder) { SingleLine = std::move(Builder); }
    // The order and separator start from the AddressOrder and AddressSeparator
    // preferences (left unchanged); on OK the edited line goes to the clipboard.
    bool Execute();
    // Fills the line from the chosen order and separator.
    void Rebuild();

    QLineEdit* Ed = nullptr;
    QComboBox* CombAddressorder = nullptr;
    QLineEdit* EdSeparator = nullptr;

private:
    TSingleLine SingleLine;
};
