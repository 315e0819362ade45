#pragma once

#include <QSet>
#include <QString>
#include <QVariant>

class QWidget;

namespace classlib {
class TDBGrid;
class TDataSource;
class TField;
} // namespace classlib

// True when the text is empty or blank. The empty text of a mask counts as empty too: a
// text made only of blanks, '_' and the mask literals "/.-:," (e.g. "  /  /    ").
bool EmptyString(const QString& s);

// The code trimmed and left-padded with '0' to width ("1" -> "01"). A longer code is kept.
QString Ajusta(const QString& code, int width);

// Rounds half away from zero on the decimal value: the value is first taken at 15
// significant digits, so 10.005 -> 10.01 and -10.005 -> -10.01, though 10.005 is stored
// slightly below it in binary.
double RoundDec(double value, int places);

// Shows the text as an error (dialogs().ShowError) and, when abort is true, raises the silent
// EAbort so nothing after it runs.
void MensErro(const QString& text, bool abort = true);

// Server errors already arrive as rpc::RpcError from the connection. This returns the
// result; an error marker map {"$error": text} is shown with MensErro (and aborts when
// abort is true).
QVariant CheckResultServ(const QVariant& result, bool abort = true, int kind = 0);

// The text of the column showing fieldName: the cell editor's current text when that column
// is being edited, else the field's text of the current row.
QString GridText(classlib::TDBGrid* grid, const QString& fieldName, bool displayText = false);

// Stores a typed date: an empty or blank mask text clears the field; else dd/MM/yyyy is
// parsed into AsDateTime (whole day). An invalid date raises
// classlib::Exception("'<text>' não é uma data válida.") and leaves the field as it was.
void DateSetText(classlib::TField* field, const QString& text);

// Checks that the code fills every position of the picture of that kind (DBPict(kind),
// e.g. "1.1.1.01.0001" for kind 2); the code may be given with or without the literals.
// When it fits, the code is rewritten in the picture's form and true is returned. Otherwise
// classlib::Exception is raised with a clear text (emptyText when the code is empty and
// emptyText is given); with raise false, false is returned instead. A kind without a picture
// accepts any code that is not empty. The options are accepted for the callers' sake and
// change nothing. The caller then tests the data set (whether the code exists).
bool ValidEx(classlib::TDataSource* dataSource, int pictureKind, QString& code, const QSet<int>& options,
             const QString& emptyText, bool raise = true);

// Modal lookup over the data source: titleAndEmpty is "Title|Empty text". When the data set is
// empty the empty text is shown with ShowMessage and false is returned. True when a row was
// chosen (the data set then stands on it).
bool Pesquisar(classlib::TDataSource* dataSource, const QString& titleAndEmpty, bool multiSelect = false,
               bool showSearch = true);

// A visible busy indication (see BusyIndicator): kinds 0, 1 and 6 have their own default
// texts. DeactiveShowAvi without ActiveShowAvi is harmless.
void ActiveShowAvi(QWidget* mainForm, int kind, const QString& text = {});
void DeactiveShowAvi();
