/*
 * Teaches GRef, through GRefTraits specializations, to hold four WebKit reference-counted boxed
 * types: user scripts, user style sheets, script message replies and script dialogs. Each
 * specialization forwards ref and unref to that type's own WebKit functions, so a GRef of one of
 * them takes and drops references the way that type requires.
 */
#pragma once

// GRef for WebKit's reference-counted boxed types.

#include <webkit2/webkit2.h>

#include "platform/gtk/glib_util.h"

namespace wispane::gtk {

template <>
struct GRefTraits<WebKitUserScript> {
  static void ref(WebKitUserScript* script) { webkit_user_script_ref(script); }
  static void unref(WebKitUserScript* script) { webkit_user_script_unref(script); }
};

template <>
struct GRefTraits<WebKitUserStyleSheet> {
  static void ref(WebKitUserStyleSheet* sheet) { webkit_user_style_sheet_ref(sheet); }
  static void unref(WebKitUserStyleSheet* sheet) { webkit_user_style_sheet_unref(sheet); }
};

template <>
struct GRefTraits<WebKitScriptMessageReply> {
  static void ref(WebKitScriptMessageReply* reply) { webkit_script_message_reply_ref(reply); }
  static void unref(WebKitScriptMessageReply* reply) { webkit_script_message_reply_unref(reply); }
};

template <>
struct GRefTraits<WebKitScriptDialog> {
  static void ref(WebKitScriptDialog* dialog) { webkit_script_dialog_ref(dialog); }
  static void unref(WebKitScriptDialog* dialog) { webkit_script_dialog_unref(dialog); }
};

}  // namespace wispane::gtk
