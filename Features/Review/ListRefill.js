.pragma library

// Puts `rows` into a list model in place: rows that stay keep their delegates and only change
// their values, the rest are added or removed at the end.
function refill(model, rows) {
    for (let i = 0; i < rows.length; ++i) {
        if (i < model.count)
            model.set(i, rows[i]);
        else
            model.append(rows[i]);
    }
    if (model.count > rows.length)
        model.remove(rows.length, model.count - rows.length);
}
