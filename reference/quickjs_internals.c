/* QuickJS compiled as one unit with the few readers of its own objects that
   the library needs (see quickjs_internals.h). QuickJS's public API has no
   call for the global let/const/class bindings nor for reading a Map, a Date
   or a function's source without running script code, so these are written
   here, where QuickJS's own structures are in scope: the fetched quickjs.c is
   included, not copied. */
#include "quickjs.c"

#include "quickjs_internals.h"

ZalKind zal_kind(JSContext *ctx, JSValueConst v)
{
    JSObject *p = JS_VALUE_GET_OBJ(v);
    switch (p->class_id) {
    case JS_CLASS_OBJECT:
        return ZAL_KIND_PLAIN;
    case JS_CLASS_ARRAY:
        return ZAL_KIND_ARRAY;
    case JS_CLASS_ERROR:
        return ZAL_KIND_ERROR;
    case JS_CLASS_DATE:
        return ZAL_KIND_DATE;
    case JS_CLASS_REGEXP:
        return ZAL_KIND_REGEXP;
    case JS_CLASS_MAP:
        return ZAL_KIND_MAP;
    case JS_CLASS_SET:
        return ZAL_KIND_SET;
    case JS_CLASS_PROXY:
        return ZAL_KIND_PROXY;
    case JS_CLASS_NUMBER:
    case JS_CLASS_STRING:
    case JS_CLASS_BOOLEAN:
    case JS_CLASS_SYMBOL:
    case JS_CLASS_BIG_INT:
        return ZAL_KIND_BOXED;
    default:
        if (p->class_id >= JS_CLASS_UINT8C_ARRAY && p->class_id <= JS_CLASS_FLOAT64_ARRAY)
            return ZAL_KIND_TYPED_ARRAY;
        if (JS_IsFunction(ctx, v))
            return ZAL_KIND_FUNCTION;
        return ZAL_KIND_OTHER;
    }
}

JSValue zal_class_name(JSContext *ctx, JSValueConst v)
{
    JSObject *p = JS_VALUE_GET_OBJ(v);
    return JS_AtomToString(ctx, ctx->rt->class_array[p->class_id].class_name);
}

uint32_t zal_length(JSValueConst v)
{
    JSObject *p = JS_VALUE_GET_OBJ(v);
    if (p->class_id == JS_CLASS_MAP || p->class_id == JS_CLASS_SET)
        return p->u.map_state->record_count;
    if (p->class_id >= JS_CLASS_UINT8C_ARRAY && p->class_id <= JS_CLASS_FLOAT64_ARRAY)
        return p->u.array.count;
    return 0;
}

JSValue zal_collection_items(JSContext *ctx, JSValueConst v, uint32_t most)
{
    JSObject *p = JS_VALUE_GET_OBJ(v);
    JSMapState *s = p->u.map_state;
    struct list_head *el;
    JSValue items = JS_NewArray(ctx);
    uint32_t at = 0, entries = 0;
    if (JS_IsException(items))
        return items;
    list_for_each(el, &s->records) {
        JSMapRecord *mr = list_entry(el, JSMapRecord, link);
        if (mr->empty)
            continue;
        if (entries++ == most)
            break;
        if (JS_SetPropertyUint32(ctx, items, at++, JS_DupValue(ctx, mr->key)) < 0)
            goto fail;
        if (p->class_id == JS_CLASS_MAP &&
            JS_SetPropertyUint32(ctx, items, at++, JS_DupValue(ctx, mr->value)) < 0)
            goto fail;
    }
    return items;
fail:
    JS_FreeValue(ctx, items);
    return JS_EXCEPTION;
}

JSValue zal_boxed_value(JSContext *ctx, JSValueConst v)
{
    return JS_DupValue(ctx, JS_VALUE_GET_OBJ(v)->u.object_data);
}

JSValue zal_regexp_source(JSContext *ctx, JSValueConst v, char *flags)
{
    JSRegExp *re = &JS_VALUE_GET_OBJ(v)->u.regexp;
    int bits = lre_get_flags(re->bytecode->u.str8);
    char *f = flags;
    if (bits & LRE_FLAG_INDICES) *f++ = 'd';
    if (bits & LRE_FLAG_GLOBAL) *f++ = 'g';
    if (bits & LRE_FLAG_IGNORECASE) *f++ = 'i';
    if (bits & LRE_FLAG_MULTILINE) *f++ = 'm';
    if (bits & LRE_FLAG_DOTALL) *f++ = 's';
    if (bits & LRE_FLAG_UNICODE) *f++ = 'u';
    if (bits & LRE_FLAG_STICKY) *f++ = 'y';
    *f = '\0';
    return JS_DupValue(ctx, JS_MKPTR(JS_TAG_STRING, re->pattern));
}

JSValue zal_function_source(JSContext *ctx, JSValueConst v)
{
    return js_function_toString(ctx, v, 0, NULL);
}

JSValue zal_prototype(JSContext *ctx, JSValueConst v)
{
    JSObject *p = JS_VALUE_GET_OBJ(v);
    if (p->class_id == JS_CLASS_PROXY || !p->shape->proto)
        return JS_NULL;
    return JS_DupValue(ctx, JS_MKPTR(JS_TAG_OBJECT, p->shape->proto));
}

JSValue zal_constructor_name(JSContext *ctx, JSValueConst v)
{
    JSObject *p = JS_VALUE_GET_OBJ(v);
    int hops;
    if (p->class_id == JS_CLASS_PROXY)
        return JS_UNDEFINED;
    p = p->shape->proto;
    for (hops = 0; hops < 64 && p && p->class_id != JS_CLASS_PROXY; hops++) {
        JSProperty *pr;
        JSShapeProperty *prs = find_own_property(&pr, p, JS_ATOM_constructor);
        if (prs) {
            JSValue ctor;
            if ((prs->flags & JS_PROP_TMASK) != JS_PROP_NORMAL)
                return JS_UNDEFINED;
            ctor = pr->u.value;
            if (JS_VALUE_GET_TAG(ctor) != JS_TAG_OBJECT)
                return JS_UNDEFINED;
            prs = find_own_property(&pr, JS_VALUE_GET_OBJ(ctor), JS_ATOM_name);
            if (!prs || (prs->flags & JS_PROP_TMASK) != JS_PROP_NORMAL ||
                JS_VALUE_GET_TAG(pr->u.value) != JS_TAG_STRING)
                return JS_UNDEFINED;
            return JS_DupValue(ctx, pr->u.value);
        }
        p = p->shape->proto;
    }
    return JS_UNDEFINED;
}

JSValue zal_global_lexicals(JSContext *ctx)
{
    return JS_DupValue(ctx, ctx->global_var_obj);
}

JSValue zal_symbol_description(JSContext *ctx, JSValueConst v)
{
    JSAtomStruct *p = JS_VALUE_GET_PTR(v);
    if (p->len == 0 && p->is_wide_char != 0)
        return JS_UNDEFINED;
    return JS_AtomToString(ctx, js_get_atom_index(ctx->rt, p));
}

/* Appends at most *left code units of the string or rope v, leftmost first,
   without making the rope one string. */
static int zal_append_head(StringBuffer *b, JSValueConst v, uint32_t *left)
{
    if (*left == 0)
        return 0;
    if (JS_VALUE_GET_TAG(v) == JS_TAG_STRING_ROPE) {
        JSStringRope *r = JS_VALUE_GET_STRING_ROPE(v);
        if (zal_append_head(b, r->left, left))
            return -1;
        return zal_append_head(b, r->right, left);
    }
    {
        JSString *p = JS_VALUE_GET_STRING(v);
        uint32_t take = p->len < *left ? p->len : *left;
        *left -= take;
        return string_buffer_concat(b, p, 0, take);
    }
}

JSValue zal_string_head(JSContext *ctx, JSValueConst v, uint32_t most)
{
    StringBuffer b_s, *b = &b_s;
    if (string_buffer_init(ctx, b, most < 64 ? most : 64))
        return JS_EXCEPTION;
    if (zal_append_head(b, v, &most)) {
        string_buffer_free(b);
        return JS_EXCEPTION;
    }
    return string_buffer_end(b);
}

JSAtom zal_atom_length(void) { return JS_ATOM_length; }
JSAtom zal_atom_name(void) { return JS_ATOM_name; }
JSAtom zal_atom_message(void) { return JS_ATOM_message; }
JSAtom zal_atom_stack(void) { return JS_ATOM_stack; }

void zal_drop_jobs(JSRuntime *rt)
{
    struct list_head *el, *el1;
    list_for_each_safe(el, el1, &rt->job_list) {
        JSJobEntry *e = list_entry(el, JSJobEntry, link);
        int i;
        list_del(&e->link);
        for (i = 0; i < e->argc; i++)
            JS_FreeValue(e->ctx, e->argv[i]);
        js_free(e->ctx, e);
    }
}
