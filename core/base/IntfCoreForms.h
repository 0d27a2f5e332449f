#pragma once
// The few windows that core code opens: the same-name question of an import
// and the two floating quick views beside it. The shell's form factory
// implements this; core sees the views only as objects it may retitle
// (property "windowTitle") and close (slot "close").

#include <QObject>

class TXmlNode;

class ICoreFormFactory {
public:
    virtual ~ICoreFormFactory() = default;
    virtual QObject* ShowFloatingQuickView(int Left, int Top, qint64 Id) = 0;
    // The contact of a Contact element of a contacts XML document.
    virtual QObject* ShowFloatingQuickViewOfNode(const TXmlNode& ContactNode, int Left, int Top) = 0;
    // Modal result: mrYes update, mrOk rename and add, mrNo skip, mrCancel stop.
    virtual int ShowImportOptions() = 0;
};
