let a = 1; const b = {c: [1, 2]}; class Shape { #x = 1; get x() { return this.#x; } static of() { return new Shape(); } }
let later; const s = Shape.of(); var v10 = 10, v2 = 2; ({a, ...rest} = {a: 5, b: 6});
