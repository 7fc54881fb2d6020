// A scripted bilingual dictionary for the stand-in's translation and autocomplete
// answers: about 150 common words of Spanish, Russian, Ukrainian and German with their
// English candidates (best first), a dozen sentences each, and the English side built
// by reading the tables backwards. Nothing here guesses: a word it does not know stays
// as it was written.

/** "word:candidate|candidate" entries separated by ";" — compact enough to read as a list. */
function table(text: string): Map<string, string[]> {
  const map = new Map<string, string[]>();
  for (const entry of text.split(";")) {
    const [word, candidates] = entry.split(":");
    if (!word || !candidates) continue;
    map.set(word.trim(), candidates.split("|").map((c) => c.trim()));
  }
  return map;
}

const ES = table(`
casa:house|home|household;perro:dog|hound;gato:cat|kitty;libro:book|volume;mesa:table|desk;silla:chair|seat;agua:water;
comida:food|meal;ciudad:city|town;país:country|nation;mundo:world|globe;hola:hello|hi;gracias:thanks|thank you;día:day|daytime;
noche:night|evening;tiempo:time|weather;año:year;hombre:man|person;mujer:woman|wife;niño:child|boy|kid;niña:girl|child;
amigo:friend|buddy|pal;familia:family|household;trabajo:work|job|labour;escuela:school;universidad:university|college;
estudio:study|research|studio;investigación:research|investigation|inquiry;datos:data|figures;resultado:result|outcome;
resultados:results|outcomes|findings;pregunta:question|query;respuesta:answer|response|reply;problema:problem|issue|trouble;
idea:idea|notion;ejemplo:example|instance;método:method|approach;análisis:analysis|review;teoría:theory;parte:part|portion|share;
grupo:group|team;forma:form|shape|way;manera:way|manner;lugar:place|site|location;palabra:word|term;lengua:language|tongue;
idioma:language;texto:text;artículo:article|paper;revista:journal|magazine;autor:author|writer;fuente:source|fountain;
muestra:sample|sample group|showing;prueba:test|proof|trial;cambio:change|shift;desarrollo:development|growth;
proceso:process|procedure;sistema:system;nivel:level|grade;tema:topic|subject|theme;historia:history|story;
gobierno:government;sociedad:society|company;cultura:culture;salud:health;vida:life|living;muerte:death;amor:love;
corazón:heart;mano:hand;ojo:eye;cabeza:head;puerta:door|gate;ventana:window;calle:street|road;coche:car|automobile;
dinero:money|cash|funds;precio:price|cost;mercado:market|marketplace;empresa:company|business|firm;
bonita:pretty|beautiful|lovely;bonito:pretty|beautiful|nice;grande:big|large|great;pequeño:small|little|tiny;
pequeña:small|little|tiny;nuevo:new|fresh;nueva:new|fresh;viejo:old|aged;vieja:old|aged;bueno:good|fine;buena:good|fine;buenos:good|fine;buenas:good|fine;
malo:bad|poor;mala:bad|poor;importante:important|significant|major;difícil:difficult|hard|tough;fácil:easy|simple;
rápido:fast|quick|rapid;lento:slow;alto:high|tall;bajo:low|short|under;largo:long|lengthy;corto:short|brief;
claro:clear|light|of course;feliz:happy|glad;triste:sad|unhappy;rojo:red;azul:blue;verde:green;blanco:white;negro:black;
muy:very|really|quite;más:more|most|plus;menos:less|fewer|minus;siempre:always|ever;nunca:never;también:also|too|as well;
ahora:now|currently;hoy:today;mañana:tomorrow|morning;ayer:yesterday;aquí:here;allí:there;bien:well|fine|good;mal:badly|wrong;
es:is|it is;son:are|they are;está:is|is located;están:are|they are;ser:to be|being;estar:to be;tener:to have|to hold;
tiene:has|holds;hacer:to do|to make;hace:does|makes|ago;decir:to say|to tell;dice:says|tells;ir:to go;va:goes|is going;
ver:to see|to watch;dar:to give;saber:to know|knowledge;querer:to want|to love;quiero:I want|I love;
puede:can|may|is able to;pueden:can|may|are able to;escribir:to write;escribe:writes;leer:to read;lee:reads;
hablar:to speak|to talk;habla:speaks|talks;pensar:to think;pienso:I think;creer:to believe;creo:I believe|I think;
mostrar:to show|to display;muestran:show|display;encontrar:to find;usar:to use;comer:to eat;vivir:to live;
trabajar:to work;estudiar:to study;aprender:to learn;enseñar:to teach|to show;
el:the;la:the;los:the;las:the;un:a|an|one;una:a|an|one;y:and;o:or;pero:but|yet;porque:because|since;
que:that|which|what;con:with;sin:without;para:for|in order to;por:by|for|through;en:in|on|at;de:of|from;del:of the|from the;
sobre:about|on|over;entre:between|among;hasta:until|up to|even;desde:from|since;este:this;esta:this;estos:these;
esto:this;eso:that;yo:I;tú:you;él:he;ella:she;nosotros:we;ellos:they;mi:my;su:his|her|their|its;nuestro:our
`);

const RU = table(`
дом:house|home|building;собака:dog|hound;кошка:cat;книга:book|volume;стол:table|desk;стул:chair;вода:water;еда:food|meal;
город:city|town;страна:country|nation;мир:world|peace;привет:hello|hi;спасибо:thanks|thank you;день:day;ночь:night;
время:time;год:year;человек:person|man|human;женщина:woman;ребёнок:child|kid;друг:friend;семья:family;работа:work|job;
школа:school;университет:university;исследование:research|study|investigation;данные:data;результат:result|outcome;
результаты:results|findings;вопрос:question|issue;ответ:answer|response;проблема:problem|issue;идея:idea;пример:example|instance;
метод:method|approach;анализ:analysis;теория:theory;часть:part|portion;группа:group;слово:word|term;язык:language|tongue;
текст:text;статья:article|paper;журнал:journal|magazine;автор:author|writer;источник:source;выборка:sample;изменение:change;
развитие:development|growth;процесс:process;система:system;уровень:level;тема:topic|subject|theme;история:history|story;
общество:society;культура:culture;здоровье:health;жизнь:life;любовь:love;сердце:heart;рука:hand|arm;глаз:eye;голова:head;
дверь:door;окно:window;улица:street;машина:car|machine;деньги:money|funds;цена:price|cost;рынок:market;компания:company|firm;
красивый:beautiful|pretty|handsome;красивая:beautiful|pretty;большой:big|large|great;маленький:small|little;новый:new;
старый:old;хороший:good|fine;плохой:bad|poor;важный:important|significant;важно:important|it is important;
трудный:difficult|hard;лёгкий:easy|light;быстрый:fast|quick;медленный:slow;высокий:high|tall;низкий:low;длинный:long;
короткий:short|brief;ясный:clear;счастливый:happy;грустный:sad;красный:red;синий:blue;зелёный:green;белый:white;чёрный:black;
очень:very|really;больше:more|bigger;меньше:less|fewer;всегда:always;никогда:never;тоже:also|too;также:also|as well;
сейчас:now;сегодня:today;завтра:tomorrow;вчера:yesterday;здесь:here;там:there;хорошо:well|good|fine;плохо:badly|bad;
быть:to be;есть:is|there is|to eat;иметь:to have;делать:to do|to make;сказать:to say|to tell;говорит:says|speaks;идти:to go;
видеть:to see;дать:to give;знать:to know;хотеть:to want;хочу:I want;может:can|may;могут:can|may;писать:to write;пишет:writes;
читать:to read;читает:reads;говорить:to speak|to talk;думать:to think;думаю:I think;верить:to believe;показывать:to show;
показывают:show|indicate;найти:to find;использовать:to use;жить:to live;учить:to learn|to teach;изучать:to study;
и:and;или:or;но:but;потому:because;что:that|what;с:with;без:without;для:for;в:in|into|at;на:on|at|onto;о:about;между:between;
до:until|before;после:after;этот:this;эта:this;это:this|it is;эти:these;я:I;ты:you;он:he;она:she;мы:we;они:they;мой:my;
наш:our;их:their|them
`);

const UK = table(`
дім:house|home;собака:dog;кіт:cat;книга:book;стіл:table|desk;стілець:chair;вода:water;їжа:food|meal;місто:city|town;
країна:country|nation;світ:world;привіт:hello|hi;дякую:thanks|thank you;день:day;ніч:night;час:time|hour;рік:year;
людина:person|human;жінка:woman;дитина:child|kid;друг:friend;родина:family;сім'я:family;робота:work|job;школа:school;
університет:university;дослідження:research|study;дані:data;результат:result|outcome;результати:results|findings;
питання:question|issue;відповідь:answer|response;проблема:problem|issue;ідея:idea;приклад:example|instance;метод:method|approach;
аналіз:analysis;теорія:theory;частина:part|portion;група:group;слово:word|term;мова:language|speech;текст:text;
стаття:article|paper;журнал:journal|magazine;автор:author|writer;джерело:source|spring;вибірка:sample;зміна:change|shift;
розвиток:development|growth;процес:process;система:system;рівень:level;тема:topic|subject;історія:history|story;
суспільство:society;культура:culture;здоров'я:health;життя:life;кохання:love;любов:love;серце:heart;рука:hand|arm;око:eye;
голова:head;двері:door;вікно:window;вулиця:street;машина:car|machine;гроші:money;ціна:price|cost;ринок:market;
компанія:company|firm;гарний:beautiful|nice|pretty;гарна:beautiful|pretty;великий:big|large|great;малий:small|little;
маленький:small|little;новий:new;старий:old;добрий:good|kind;поганий:bad|poor;важливий:important|significant;
важливо:important|it is important;складний:difficult|complex;легкий:easy|light;швидкий:fast|quick;повільний:slow;
високий:high|tall;низький:low;довгий:long;короткий:short|brief;ясний:clear;щасливий:happy;сумний:sad;червоний:red;синій:blue;
зелений:green;білий:white;чорний:black;дуже:very|really;більше:more;менше:less|fewer;завжди:always;ніколи:never;
теж:also|too;також:also|as well;зараз:now;сьогодні:today;завтра:tomorrow;вчора:yesterday;тут:here;там:there;
добре:well|good|fine;погано:badly|bad;бути:to be;є:is|there is;мати:to have|mother;робити:to do|to make;сказати:to say|to tell;
каже:says|tells;іти:to go;бачити:to see;дати:to give;знати:to know;хотіти:to want;хочу:I want;може:can|may;можуть:can|may;
писати:to write;пише:writes;читати:to read;читає:reads;говорити:to speak|to talk;думати:to think;думаю:I think;вірити:to believe;
показувати:to show;показують:show|indicate;знайти:to find;використовувати:to use;жити:to live;вчити:to learn|to teach;
вивчати:to study;і:and;й:and;та:and;або:or;але:but;тому:because|therefore;що:that|what;з:with|from;без:without;для:for;
в:in|into;у:in|at;на:on|at;про:about;між:between;до:to|until;після:after;цей:this;ця:this;це:this|it is;ці:these;я:I;ти:you;
він:he;вона:she;ми:we;вони:they;мій:my;наш:our;їх:their|them
`);

const DE = table(`
haus:house|home|building;hund:dog|hound;katze:cat;buch:book|volume;tisch:table|desk;stuhl:chair;wasser:water;essen:food|meal|to eat;
stadt:city|town;land:country|land|state;welt:world;hallo:hello|hi;danke:thanks|thank you;tag:day;nacht:night;zeit:time;
jahr:year;mensch:person|human;mann:man|husband;frau:woman|wife|Mrs;kind:child|kid;freund:friend|boyfriend;familie:family;
arbeit:work|job|labour;schule:school;universität:university;forschung:research;studie:study;daten:data;ergebnis:result|outcome;
ergebnisse:results|findings;frage:question|query;antwort:answer|response;problem:problem|issue;idee:idea;beispiel:example|instance;
methode:method|approach;analyse:analysis;theorie:theory;teil:part|portion;gruppe:group;wort:word|term;sprache:language|speech;
text:text;artikel:article|paper;zeitschrift:journal|magazine;autor:author|writer;quelle:source|spring;stichprobe:sample;
änderung:change|amendment;entwicklung:development|growth;prozess:process|trial;system:system;ebene:level|plane;thema:topic|subject;
geschichte:history|story;regierung:government;gesellschaft:society|company;kultur:culture;gesundheit:health;leben:life|to live;
liebe:love;herz:heart;hand:hand;auge:eye;kopf:head;tür:door;fenster:window;straße:street|road;auto:car;geld:money;preis:price|prize;
markt:market;firma:company|firm;schön:beautiful|nice|lovely;schöne:beautiful|nice;groß:big|large|tall;große:big|large;
klein:small|little;kleine:small|little;neu:new;neue:new;alt:old;gut:good|well;schlecht:bad|poor;wichtig:important|significant;
schwierig:difficult|hard;einfach:easy|simple;schnell:fast|quick;langsam:slow;hoch:high|tall;niedrig:low;lang:long;kurz:short|brief;
klar:clear;glücklich:happy|lucky;traurig:sad;rot:red;blau:blue;grün:green;weiß:white|knows;schwarz:black;sehr:very|really;
mehr:more;weniger:less|fewer;immer:always;nie:never;auch:also|too;jetzt:now;heute:today;morgen:tomorrow|morning;gestern:yesterday;
hier:here;dort:there;ist:is;sind:are;sein:to be|his;haben:to have;hat:has;machen:to do|to make;macht:does|makes;sagen:to say|to tell;
sagt:says;gehen:to go;geht:goes;sehen:to see;geben:to give;wissen:to know|knowledge;wollen:to want;will:wants;können:can|to be able to;
kann:can|may;schreiben:to write;schreibt:writes;lesen:to read;liest:reads;sprechen:to speak|to talk;denken:to think;denke:I think;
glauben:to believe;zeigen:to show;zeigt:shows|indicates;finden:to find;benutzen:to use;wohnen:to live;lernen:to learn;
studieren:to study;der:the;die:the;das:the|that;ein:a|an|one;eine:a|an|one;und:and;oder:or;aber:but;weil:because;dass:that;
mit:with;ohne:without;für:for;in:in|into;auf:on|at;über:about|over;zwischen:between;bis:until|up to;nach:after|to;dieser:this;
diese:this|these;dieses:this;ich:I;du:you;er:he;sie:she|they;wir:we;mein:my;unser:our;nicht:not
`);

/** Sentences known whole, each language's lower-case form (no final punctuation) to English. */
const SENTENCES: Readonly<Record<string, Record<string, string>>> = {
  es: {
    "es una casa muy bonita": "It is a very pretty house",
    "hola mundo": "Hello world",
    "los resultados muestran un cambio importante": "The results show an important change",
    "este estudio analiza los datos": "This study analyses the data",
    "la muestra es pequeña": "The sample is small",
    "no sé cómo decir esto": "I do not know how to say this",
    "el método es fácil de usar": "The method is easy to use",
    "creo que el autor tiene razón": "I believe the author is right",
    "necesitamos más datos": "We need more data",
    "la teoría no explica el problema": "The theory does not explain the problem",
    "quiero escribir un artículo": "I want to write an article",
    "gracias por tu ayuda": "Thank you for your help",
  },
  ru: {
    "привет мир": "Hello world",
    "это очень красивый дом": "This is a very beautiful house",
    "результаты показывают важное изменение": "The results show an important change",
    "это исследование анализирует данные": "This study analyses the data",
    "выборка очень маленькая": "The sample is very small",
    "я не знаю как это сказать": "I do not know how to say this",
    "метод легко использовать": "The method is easy to use",
    "я думаю что автор прав": "I think the author is right",
    "нам нужно больше данных": "We need more data",
    "теория не объясняет проблему": "The theory does not explain the problem",
    "я хочу написать статью": "I want to write an article",
    "спасибо за помощь": "Thank you for the help",
  },
  uk: {
    "привіт світе": "Hello world",
    "це дуже гарний дім": "This is a very nice house",
    "результати показують важливу зміну": "The results show an important change",
    "це дослідження аналізує дані": "This study analyses the data",
    "вибірка дуже мала": "The sample is very small",
    "я не знаю як це сказати": "I do not know how to say this",
    "метод легко використовувати": "The method is easy to use",
    "я думаю що автор має рацію": "I think the author is right",
    "нам потрібно більше даних": "We need more data",
    "теорія не пояснює проблему": "The theory does not explain the problem",
    "я хочу написати статтю": "I want to write an article",
    "дякую за допомогу": "Thank you for the help",
  },
  de: {
    "hallo welt": "Hello world",
    "das ist ein sehr schönes haus": "That is a very beautiful house",
    "die ergebnisse zeigen eine wichtige änderung": "The results show an important change",
    "diese studie analysiert die daten": "This study analyses the data",
    "die stichprobe ist klein": "The sample is small",
    "ich weiß nicht wie ich das sagen soll": "I do not know how to say this",
    "die methode ist einfach zu benutzen": "The method is easy to use",
    "ich glaube dass der autor recht hat": "I believe the author is right",
    "wir brauchen mehr daten": "We need more data",
    "die theorie erklärt das problem nicht": "The theory does not explain the problem",
    "ich will einen artikel schreiben": "I want to write an article",
    "danke für deine hilfe": "Thank you for your help",
  },
};

export const DICTIONARY_LANGUAGES = ["es", "ru", "uk", "de"] as const;
const TO_ENGLISH: Readonly<Record<string, Map<string, string[]>>> = { es: ES, ru: RU, uk: UK, de: DE };

/** English word -> that language's words whose candidates hold it, in table order. */
function reversed(words: Map<string, string[]>): Map<string, string[]> {
  const back = new Map<string, string[]>();
  for (const [word, candidates] of words) {
    for (const candidate of candidates) {
      const key = candidate.toLowerCase();
      const list = back.get(key) ?? [];
      if (!list.includes(word) && list.length < 4) list.push(word);
      back.set(key, list);
    }
  }
  return back;
}
const FROM_ENGLISH: Readonly<Record<string, Map<string, string[]>>> = Object.fromEntries(
  Object.entries(TO_ENGLISH).map(([language, words]) => [language, reversed(words)]),
);
const SENTENCES_FROM_ENGLISH: Readonly<Record<string, Record<string, string>>> = Object.fromEntries(
  Object.entries(SENTENCES).map(([language, sentences]) => [
    language,
    Object.fromEntries(Object.entries(sentences).map(([source, english]) => [normalizedKey(english), source])),
  ]),
);

/** Lower case, single spaces, no sentence punctuation at either end. */
export function normalizedKey(text: string): string {
  return text
    .normalize("NFC")
    .toLowerCase()
    .replace(/\s+/g, " ")
    .replace(/^[\s¿¡"'“”«»]+|[\s.!?…,;:"'“”«»]+$/g, "")
    .trim();
}

/** Whether the stand-in has a dictionary for translating `source` into `target`. */
export function hasDictionary(source: string, target: string): boolean {
  return (source === "en" && target in FROM_ENGLISH) || (target === "en" && source in TO_ENGLISH);
}

function wordTable(source: string, target: string): Map<string, string[]> | undefined {
  return source === "en" ? FROM_ENGLISH[target] : target === "en" ? TO_ENGLISH[source] : undefined;
}

/** The candidates of one word, best first; empty when the dictionary does not know it. */
export function wordCandidates(word: string, source: string, target: string): string[] {
  return wordTable(source, target)?.get(normalizedKey(word)) ?? [];
}

function sentenceOf(text: string, source: string, target: string): string | undefined {
  const key = normalizedKey(text);
  return source === "en" ? SENTENCES_FROM_ENGLISH[target]?.[key] : target === "en" ? SENTENCES[source]?.[key] : undefined;
}

function capitalised(source: string, translated: string): string {
  const first = source.trim()[0];
  if (!first || first === first.toLowerCase() || translated === "") return translated;
  return translated[0]!.toUpperCase() + translated.slice(1);
}

/**
 * Whole text: a known sentence, else phrase by phrase (split at , ; : . ! ?), and each
 * phrase a known sentence or word by word; an unknown word stays as written. Keeps the
 * punctuation and line breaks between the pieces.
 */
export function translateText(text: string, source: string, target: string): string {
  const whole = sentenceOf(text, source, target);
  if (whole !== undefined) return capitalised(text, whole) + (text.trim().match(/[.!?…]+$/)?.[0] ?? "");
  return text.replace(/[^,;:.!?…\n]+/g, (phrase) => {
    if (phrase.trim() === "") return phrase;
    const known = sentenceOf(phrase, source, target);
    const lead = phrase.match(/^\s*/)![0];
    const tail = phrase.match(/\s*$/)![0];
    if (known !== undefined) return lead + capitalised(phrase, known) + tail;
    const words = phrase.trim().split(/\s+/).map((w) => {
      const bare = w.replace(/^[^\p{L}\p{N}]+|[^\p{L}\p{N}'’]+$/gu, "");
      const candidate = wordCandidates(bare, source, target)[0];
      return candidate === undefined ? w : w.replace(bare, candidate);
    });
    return lead + capitalised(phrase, words.join(" ")) + tail;
  });
}

/** Which dictionary language a text reads as: Cyrillic by its letters, Latin by the words it knows. */
export function detectLanguage(text: string): string {
  const lower = text.toLowerCase();
  if (/[\u0400-\u04ff]/u.test(lower)) return /[іїєґ]/u.test(lower) ? "uk" : "ru";
  const words = lower.split(/[^\p{L}'’]+/u).filter(Boolean);
  let best = "und";
  let bestHits = 0;
  for (const language of ["en", "es", "de"]) {
    const hits = words.filter((w) => (language === "en" ? FROM_ENGLISH.es!.has(w) || FROM_ENGLISH.de!.has(w) : TO_ENGLISH[language]!.has(w))).length;
    if (hits > bestHits) {
      best = language;
      bestHits = hits;
    }
  }
  return best;
}
