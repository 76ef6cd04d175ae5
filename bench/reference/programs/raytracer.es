// A ray tracer: spheres over a checkered floor, three lights, shadows and
// reflections, drawn at 128 x 96 and softened by a blur. Every step of the
// arithmetic makes a new short-lived vector object.
(function () {
    function Vector(x, y, z) {
        this.x = x;
        this.y = y;
        this.z = z;
    }
    Vector.prototype.plus = function (v) { return new Vector(this.x + v.x, this.y + v.y, this.z + v.z); };
    Vector.prototype.minus = function (v) { return new Vector(this.x - v.x, this.y - v.y, this.z - v.z); };
    Vector.prototype.times = function (k) { return new Vector(this.x * k, this.y * k, this.z * k); };
    Vector.prototype.dot = function (v) { return this.x * v.x + this.y * v.y + this.z * v.z; };
    Vector.prototype.length = function () { return Math.sqrt(this.dot(this)); };
    Vector.prototype.unit = function () { return this.times(1 / this.length()); };
    Vector.prototype.cross = function (v) {
        return new Vector(this.y * v.z - this.z * v.y, this.z * v.x - this.x * v.z, this.x * v.y - this.y * v.x);
    };

    function Color(r, g, b) {
        this.r = r;
        this.g = g;
        this.b = b;
    }
    Color.prototype.plus = function (c) { return new Color(this.r + c.r, this.g + c.g, this.b + c.b); };
    Color.prototype.times = function (k) { return new Color(this.r * k, this.g * k, this.b * k); };
    Color.prototype.mix = function (c) { return new Color(this.r * c.r, this.g * c.g, this.b * c.b); };
    var black = new Color(0, 0, 0);

    function Ray(start, direction) {
        this.start = start;
        this.direction = direction;
    }

    function Hit(thing, ray, distance) {
        this.thing = thing;
        this.ray = ray;
        this.distance = distance;
    }

    function Sphere(center, radius, surface) {
        this.center = center;
        this.radius2 = radius * radius;
        this.surface = surface;
    }
    Sphere.prototype.normal = function (at) { return at.minus(this.center).unit(); };
    Sphere.prototype.intersect = function (ray) {
        var toCenter = this.center.minus(ray.start);
        var along = toCenter.dot(ray.direction);
        if (along < 0) return null;
        var gap = this.radius2 - (toCenter.dot(toCenter) - along * along);
        if (gap < 0) return null;
        return new Hit(this, ray, along - Math.sqrt(gap));
    };

    function Plane(normal, offset, surface) {
        this.norm = normal;
        this.offset = offset;
        this.surface = surface;
    }
    Plane.prototype.normal = function () { return this.norm; };
    Plane.prototype.intersect = function (ray) {
        var facing = this.norm.dot(ray.direction);
        if (facing > 0) return null;
        return new Hit(this, ray, (this.norm.dot(ray.start) + this.offset) / -facing);
    };

    var shiny = {
        diffuse: function () { return new Color(1, 1, 1); },
        specular: function () { return new Color(0.5, 0.5, 0.5); },
        reflect: function () { return 0.6; },
        roughness: 50
    };
    var checker = {
        diffuse: function (at) {
            return (Math.floor(at.z) + Math.floor(at.x)) % 2 !== 0 ? new Color(1, 1, 1) : new Color(0.1, 0.1, 0.1);
        },
        specular: function () { return new Color(1, 1, 1); },
        reflect: function (at) { return (Math.floor(at.z) + Math.floor(at.x)) % 2 !== 0 ? 0.1 : 0.7; },
        roughness: 150
    };

    var scene = {
        things: [
            new Plane(new Vector(0, 1, 0), 0, checker),
            new Sphere(new Vector(0, 1, -0.25), 1, shiny),
            new Sphere(new Vector(-1, 0.5, 1.5), 0.5, shiny),
            new Sphere(new Vector(1.6, 0.4, 0.8), 0.4, shiny)
        ],
        lights: [
            { at: new Vector(-2, 2.5, 0), color: new Color(0.49, 0.07, 0.07) },
            { at: new Vector(1.5, 2.5, 1.5), color: new Color(0.07, 0.07, 0.49) },
            { at: new Vector(0, 3.5, 0), color: new Color(0.21, 0.21, 0.35) }
        ]
    };

    function nearest(ray) {
        var best = null;
        for (var i = 0; i < scene.things.length; i++) {
            var hit = scene.things[i].intersect(ray);
            if (hit !== null && hit.distance > 1e-4 && (best === null || hit.distance < best.distance)) best = hit;
        }
        return best;
    }

    function trace(ray, depth) {
        var hit = nearest(ray);
        return hit === null ? black : shade(hit, depth);
    }

    function shade(hit, depth) {
        var direction = hit.ray.direction;
        var at = direction.times(hit.distance).plus(hit.ray.start);
        var normal = hit.thing.normal(at);
        var reflected = direction.minus(normal.times(normal.dot(direction) * 2));
        var color = black;
        var surface = hit.thing.surface;
        for (var i = 0; i < scene.lights.length; i++) {
            var light = scene.lights[i];
            var toLight = light.at.minus(at);
            var lightDirection = toLight.unit();
            var blocker = nearest(new Ray(at, lightDirection));
            if (blocker !== null && blocker.distance <= toLight.length()) continue;
            var lambert = Math.max(0, lightDirection.dot(normal));
            var specular = Math.max(0, lightDirection.dot(reflected.unit()));
            color = color.plus(surface.diffuse(at).mix(light.color.times(lambert)))
                .plus(surface.specular(at).mix(light.color.times(Math.pow(specular, surface.roughness))));
        }
        if (depth < 2) {
            var bounce = trace(new Ray(at.plus(reflected.times(1e-3)), reflected.unit()), depth + 1);
            color = color.plus(bounce.times(surface.reflect(at)));
        }
        return color;
    }

    var width = 128, height = 96;
    var eye = new Vector(3, 2, 4);
    var forward = new Vector(-1, 0.5, 0).minus(eye).unit();
    var right = forward.cross(new Vector(0, -1, 0)).unit().times(1.5);
    var up = forward.cross(right).unit().times(1.5);
    // The picture is kept as colors, then softened by a 3 x 3 blur into a
    // second picture, and only then turned into bytes.
    var picture = [];
    for (var y = 0; y < height; y++) {
        var row = [];
        for (var x = 0; x < width; x++) {
            var sx = (x - width / 2) / 2 / width, sy = -(y - height / 2) / 2 / height;
            var direction = forward.plus(right.times(sx).plus(up.times(sy))).unit();
            row.push(trace(new Ray(eye, direction), 0));
        }
        picture.push(row);
    }
    var soft = [];
    for (var y2 = 0; y2 < height; y2++) {
        var line = [];
        for (var x2 = 0; x2 < width; x2++) {
            var sum = black, taken = 0;
            for (var dy = -1; dy <= 1; dy++) {
                for (var dx = -1; dx <= 1; dx++) {
                    var near = picture[y2 + dy] && picture[y2 + dy][x2 + dx];
                    if (near) {
                        sum = sum.plus(near);
                        taken++;
                    }
                }
            }
            line.push(sum.times(1 / taken));
        }
        soft.push(line);
    }
    var total = 0;
    for (var y3 = 0; y3 < height; y3++) {
        for (var x3 = 0; x3 < width; x3++) {
            var c = soft[y3][x3];
            total += Math.min(255, Math.floor(c.r * 255)) + Math.min(255, Math.floor(c.g * 255)) +
                     Math.min(255, Math.floor(c.b * 255));
        }
    }
    return "raytracer: " + width + " x " + height + ", brightness " + total;
})();
