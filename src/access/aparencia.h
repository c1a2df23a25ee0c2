#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>

class QPainter;
class QWidget;

class QAction;
class QMenu;

namespace brelmok::access {

// The pictures of the access dialogs, drawn rather than shipped.

// Background of the login dialog: a deep blue gradient with soft light bands
// and a translucent panel behind the fields (panel in client coordinates).
void desenharFundoLogin(QPainter& p, const QSize& tamanho, const QRect& painel);

// Background of the change-password dialog: the same colours inside a rounded
// frame.
void desenharFundoTroca(QPainter& p, const QSize& tamanho);

// One slot of the password-strength bar: a rounded bar of the colour with the
// word on it; a transparent colour gives the blank slot.
QPixmap pixmapForca(const QColor& cor, const QString& palavra, const QSize& tamanho);

// White bold text in Arial (or its metric twin) at the pixel size.
void estiloRotulo(QWidget* rotulo, int tamanhoPixels, const QString& cor = QStringLiteral("white"));

// The dialogs' context menu PopupMenu1 with its one item Cancelar1 "Sair"
// (Esc). Returns the item; the caller connects it.
QAction* criarMenuSair(QWidget* janela, QMenu*& PopupMenu1);

}  // namespace brelmok::access
