// The fixed vocabulary of the bilingual fragment detector: English words that must never
// be taken for native-language words, what English borrows, and per native language the
// words that betray it. Each list is written as whitespace-separated words and built into
// a set once, when the detector's chunk first loads; membership is tested on the trimmed
// lower-case word.

/** Frequent English words, without those that are just as common in the other languages. */
const ENGLISH_COMMON = `
the of and that for it with he be at by this had not are but from or have they which one you
were all she there would their we him been has when who its said if each about how up out them
then many some these other into more two time could my than first water call people now find
long down day did get made may part over new sound take only little work know place year live
back give most very after thing our just name good sentence think say great where help through
much before line right too means old any same tell boy follow came want show around form three
small set put end does another well large must big even such because turn here why ask went men
read need land different home us move try picture again change off play spell air away animal
house point page letter mother answer found study still learn should world high every near add
food between own below country plant last school father keep tree never start city earth eye
light thought head under story saw left few while along might close something seem next hard
open example begin life always those both paper together got group often run important until
children side feet mile night walk white sea began grow took river four carry state book hear
stop without second later miss idea enough eat face watch far really almost let above girl
sometimes mountains cut young talk soon list song being leave family it's i'm don't can't won't
isn't doesn't didn't i'd i'll i've you're we're they're that's there's what's let's should've
wouldn't couldn't aren't wasn't weren't is your what can use word way write like make see look
go number oil however therefore although though whereas moreover furthermore thus hence
nevertheless meanwhile research studies data results analysis method methods approach evidence
findings essay argument report students student university professor course class assignment
thesis literature review theory model significant significantly effect effects impact factors
factor increase decrease growth level levels rate rates process system systems development
social economic political cultural environmental public private policy government market
business company companies employees employee working remote team project projects meeting
meetings email since unless whether either neither within among across toward towards upon
despite during against beyond besides including following according based regarding related
difficult possible necessary available similar specific general particular common major main key
low short early late recent current better best bad worse worst less least several helps helped
makes takes gives gave shows showed thinks believe believes believed knows knew feel feels felt
seems seemed become becomes became provide provides provided include includes included allow
allows allowed consider considers considered suggest suggests suggested argue argues argued
claim claims claimed needs needed wants wanted uses used finds gets save saves saved spend
spends spent money person week month today tomorrow yesterday already yet shall done doing
having whom whose his mine yours ours theirs nor none quite rather nearly exactly onto
`;

/** English words whose endings look Romance, Slavic or German. */
const ENGLISH_FOREIGN_ENDINGS = `
tomato tomatoes potato potatoes ghetto ghettos libretto librettos stiletto stilettos falsetto
amaretto palmetto graffiti literati glitterati illuminati digerati mosquito mosquitoes mosquitos
burrito burritos incognito bonito commando commandos crescendo crescendos innuendo innuendos
diminuendo avocado avocados desperado desperados aficionado aficionados tornado tornados
tornadoes bravado legato staccato vibrato pizzicato obbligato plato concerto concertos vendetta
operetta biretta academy enemy alchemy blasphemy memos demos eskimos midas libidos baron barons
aaron mayor mayors piano pianos volcano volcanos volcanoes soprano sopranos oregano guano kimono
kimonos mono stereo milano romano lugano young flung stung swung sung rung lung hung clung slung
strung sprung wrung dung among bung armadas cicadas colorado orlando nintendo lamento
`;

/** Words English borrows, written without accents, plus place and personal names. */
const LOANS = `
jalapeno jalapenos pinata pinatas pina senor senora senorita senores dona quinceanera pinon
pinones cafe cafes facade facades cliche cliches resume resumes naive naivete naif fiance
fiancee protege protegee expose exposes decor rose saute sauteed puree pureed souffle souffles
entree entrees matinee soiree touche risque attache eclair eclairs creme brulee voila garcon
noel zoe chloe bronte cooperate coordinate reenter tete-a-tete vis-a-vis doppelganger
doppelgangers muller mueller zurich gottingen koln munchen dusseldorf nurnberg fuhrer fraulein
muesli doner jager jagermeister haagen dazs motley crue motorhead smorgasbord gluhwein
gemutlichkeit angstrom bjork brunnhilde joao goncalves acai krakow gdansk wroclaw poznan lodz
walesa zloty zlotys szczecin istanbul izmir sisli besiktas pho hanoi timisoara brasov dvorak
skoda ole jose maria angel raul ines andres cesar ramon simon adrian julian oeuvre oeuvres
chef-d'oeuvre chef-d'oeuvres chefs-d'oeuvre ubermensch ubermenschen raki zubrowka feijoada
`;

/** Loans that are also ordinary native words. */
const AMBIGUOUS_LOANS = `
uber manana mananas nino nina ninos ninas canon canones pao paes
`;

/** Borrowed phrases; every word inside one counts as English. */
const SET_PHRASES = [
  "à la carte",
  "à la mode",
  "à la minute",
  "crème de la crème",
  "crème brûlée",
  "déjà vu",
  "coup d'état",
  "pièce de résistance",
  "raison d'être",
  "fin de siècle",
  "piña colada",
  "bánh mì",
  "phở bò",
  "áo dài",
  "são paulo",
  "über alles",
  "tête à tête",
  "ménage à trois",
  "pâté de campagne",
  "maître d'hôtel",
  "maîtres d'hôtel",
  "hors d'œuvre",
  "hors d'œuvres",
  "bête noire",
  "crème fraîche",
  "crème caramel",
  "fête champêtre",
  "pão de queijo",
  "pièce montée",
  "je ne sais quoi",
  "nước mắm",
  "şiş kebab",
  "şiş kebap",
];

/** Words after which a short run is a name, a title or a dish. */
const NAMING_CONTEXT = `
the a an of my your his her its our their this these those some any every each called named
titled entitled ate eat eats eating had have tried try ordered order cooked cook made make
bought buy served love loved like liked enjoyed enjoy tasted taste drank drink baked visited
visit saw read watched recommend recommended prepared brought got found
`;

/** Frequent words that never occur in English. */
const CORE_WORDS: Record<string, string> = {
  es: `
que pero muy están está porque cuando donde aunque también los las una unos unas sus nuestro
nuestra nuestros nuestras ellos ellas tiene tienen tengo puede pueden puedo esto eso estos estas
esta muchos muchas siempre nunca desde todos todas para por hacer hace quiero necesito creo
pienso podemos tenemos debemos debo voy vamos más ser estar sobre ahora menos el es se su mucho
`,
  it: `
che molto molti molte perché sono siamo della delle dello degli nella nelle nello alla alle allo
dalla dalle questo questa questi queste quello quella quelli anche tutto tutti tutte ogni hanno
abbiamo gli loro essere sempre ancora allora quando possono posso voglio devo dobbiamo può più
già così non il nel dal sul una
`,
  fr: `
très avec pour dans les des une sont nous vous leur leurs cette ces aussi mais qui que être
avoir ont peut peuvent parce comme quand toujours jamais beaucoup aux ils elles je pas sommes
êtes suis fait est moins ne au le
`,
  pt: `
não que muito muita muitos muitas também porque quando onde mas para pelo pela pelos pelas com
uma umas uns dos das nas seu sua seus suas eles elas nós você vocês isso isto esse essa este
esta estão está são têm tem ser estar fazer pode podem ainda sempre nunca já mais menos por aos
`,
  de: `
und nicht ist sind das dass der dem des ein eine einen einem einer mit von auf bei nach wir ich
sich auch noch schon sehr nur wenn weil aber oder wird werden haben kann muss sollte diese
dieser dieses keine kein nichts zum zur gibt mehr sie zu wie als ihre ihren
`,
};

/** Function words of each language. */
const FUNCTION_WORDS: Record<string, string> = {
  es: `
que el los las del lo la le les se su sus y o a e un una unos unas de en por para con pero como
cuando porque donde muy más ya no nos mi mis tu tus yo es está están ser estar hay este esta
estos estas ese esa eso esto desde hasta entre sobre también todo todos toda todas otro otra
nuestro nuestra cada sí usted ustedes algo nada siempre nunca ni al tiene tienen puede pueden
hace hacer muchos muchas mucho poco creo pienso tengo quiero necesito voy puedo debo tenemos
podemos debemos aunque me te
`,
  pt: `
que o os a as e um uma uns umas de do da dos das em no na nos nas por para com sem mas como
quando porque onde muito muita muitos muitas mais já não se seu sua eu ele ela nós eles elas é
são está estão ser estar tem têm há este esta isso isto esse essa desde até entre sobre também
todo todos toda todas cada ao aos pelo pela pode podem fazer estava estavam era foi
`,
  it: `
che il lo la i gli le un una uno di del della dei delle a al alla da dal in nel nella con su per
tra fra ma come quando perché dove molto molta più già non si mi ti ci vi è sono sta ho ha hanno
questo questa quello quella anche tutto tutti ogni io lui lei noi loro suo sua e o ed se può
fare
`,
  fr: `
que qui le la les un une des du de au aux et ou mais est sont il elle ils elles nous vous je on
ne pas plus très pour avec dans sur sans par en ce cette ces son sa ses mon ma mes leur leurs
comme quand parce où aussi tout tous toute toutes être avoir a peut faire y se ont
`,
  de: `
der die das den dem des ein eine einen einem einer und oder aber weil dass wenn als wie ist sind
wird werden hat haben nicht kein keine mit von zu zum zur auf bei nach aus für über um im am ich
du er sie es wir ihr sich auch noch schon sehr nur da mehr alle diese dieser dieses kann können
muss müssen soll sollen sollte sollten wollen könnte würde war waren wäre mich mir dich dir uns
euch ihm ihn hier dort jetzt heute immer bis ob doch ja nein viel viele ganz gern gerne
`,
  pl: `
i w we z ze na do że się nie jest są to jak jako ale czy dla od po przez przy za o a ten ta te
tego tej który która które bardzo już tak też także oraz lub albo gdy kiedy bo ponieważ jego jej
ich nas nam mnie mi wy on ona oni być mamy ma może przed jestem
`,
  tr: `
bu şu o ve ile için ama çok daha en bir gibi kadar var yok değil mi mı mu mü da de ki ne her biz
siz onlar ben sen olarak olan
`,
  vi: `
và là của có không cho với trong này đó các những một người tôi chúng anh em khi nếu thì sinh
con ra vào lên đã sẽ đang rất cũng hay nhanh thanh minh tin ban nam
`,
  ro: `
și şi în de la cu pe pentru că să este sunt nu un o mai din care ce dar sau foarte acest această
aceasta acesta dacă când despre între după fost iar prin ceva aici atunci mult toate acum
trebuie fiecare poate
`,
  cs: `
a v ve na je jsou že se s z do k o to ale jak pro při po od ten ta tak také nebo protože jsem
není
`,
};

/** Prepositions, articles and conjunctions: too short-lived to vouch for a run alone. */
const WEAK_FUNCTION_WORDS: Record<string, string> = {
  es: `
de del la el los las un una unos unas en con a al y e o por para sin sobre entre
`,
  pt: `
de do da dos das o a os as um uma uns umas em no na nos nas com e ao aos por para pelo pela sem
sobre entre
`,
  it: `
di del della dei delle il lo la i gli le un una uno a al alla da dal in nel nella con su per e o
ed tra fra
`,
  fr: `
de du des le la les un une au aux à et ou en pour avec sans sur par dans
`,
  de: `
der die das den dem des ein eine einen einem einer und oder mit von zu zum zur auf bei nach aus
für über im am in um
`,
  pl: `
i w we z ze na do od po przez przy za o a dla oraz
`,
  cs: `
a v ve na s z do k o po od pro při
`,
  ro: `
de la cu pe pentru din în și şi un o
`,
  tr: `
ve ile için
`,
  vi: `
và của cho với trong các những một
`,
};

/** Short words that are ordinary in English and in some native language alike. */
const AMBIGUOUS_SHORT = `
a an as i o e to do in on no me so na con per tin ban nam man was her come will also plus case
fine son car hat bin red ten pie sale once gift hand kind war chat dire comment dove pane solo
fast bald gut
`;

/** Short English words that never vouch for a neighbouring native word. */
const SHORT_ENGLISH = `
a an as at be by do he i in is it me my no o e on or so to up us we die den man was come
`;

const ARTICLES = `el la los las lo il le les der die das den os as un una uno ein eine`;

/** After these an ambiguous first word may still open a run ("…because no sé"). */
const LEAD_IN = `
that because but and or so if when while although though since whereas then said says think thinks
believe means
`;

const GERMAN_ARTICLES = `der die das den dem des ein eine einen einem einer im am zum zur ins vom beim kein keine keinen`;

/** Prefixes that keep a hyphenated word neutral ("anti-inflamatorio" is not evidence). */
const NEUTRAL_PREFIXES = `
pro anti non post pre neo ex self co multi mid ultra semi pseudo counter over under super mini mega
`;

/** Word endings that mark a longer word as native. */
const SUFFIXES: Record<string, string> = {
  es: "amos emos imos ando iendo aron ieron mente ción ciones ados adas idos idas",
  pt: "amos emos imos ando endo indo ção ções mente inho inha",
  it: "iamo ando endo mente zione zioni ato ati ito iti etto etta ano ono scono",
  fr: "ez eux euse aient ennent issent èrent ée ées",
  de: "ung ungen keit heit lich liche lichen isch ische ieren iert",
  pl: "ać eć ić yć ować emy imy amy ymy cie ości ość",
  tr: "yor mak mek lık lik",
};

const toSet = (text: string): ReadonlySet<string> => new Set(text.split(/\s+/u).filter((word) => word !== ""));
const toSets = (table: Record<string, string>): ReadonlyMap<string, ReadonlySet<string>> =>
  new Map(Object.entries(table).map(([language, text]) => [language, toSet(text)]));

export interface DetectorLists {
  englishCommon: ReadonlySet<string>;
  englishForeignEndings: ReadonlySet<string>;
  loans: ReadonlySet<string>;
  ambiguousLoans: ReadonlySet<string>;
  /** Set phrases as token lists, keyed by their first token. */
  setPhrases: ReadonlyMap<string, readonly string[][]>;
  namingContext: ReadonlySet<string>;
  ambiguousShort: ReadonlySet<string>;
  shortEnglish: ReadonlySet<string>;
  articles: ReadonlySet<string>;
  leadIn: ReadonlySet<string>;
  germanArticles: ReadonlySet<string>;
  neutralPrefixes: ReadonlySet<string>;
  core: ReadonlyMap<string, ReadonlySet<string>>;
  functionWords: ReadonlyMap<string, ReadonlySet<string>>;
  weakFunctionWords: ReadonlyMap<string, ReadonlySet<string>>;
  /** Endings per language, longest first. */
  suffixes: ReadonlyMap<string, readonly string[]>;
}

function phraseIndex(phrases: readonly string[]): ReadonlyMap<string, readonly string[][]> {
  const index = new Map<string, string[][]>();
  for (const phrase of phrases) {
    const tokens = phrase.toLowerCase().replace(/’/gu, "'").split(/\s+/u);
    const list = index.get(tokens[0]!) ?? [];
    list.push(tokens);
    index.set(tokens[0]!, list);
  }
  return index;
}

export const detectorLists: DetectorLists = {
  englishCommon: toSet(ENGLISH_COMMON),
  englishForeignEndings: toSet(ENGLISH_FOREIGN_ENDINGS),
  loans: toSet(LOANS),
  ambiguousLoans: toSet(AMBIGUOUS_LOANS),
  setPhrases: phraseIndex(SET_PHRASES),
  namingContext: toSet(NAMING_CONTEXT),
  ambiguousShort: toSet(AMBIGUOUS_SHORT),
  shortEnglish: toSet(SHORT_ENGLISH),
  articles: toSet(ARTICLES),
  leadIn: toSet(LEAD_IN),
  germanArticles: toSet(GERMAN_ARTICLES),
  neutralPrefixes: toSet(NEUTRAL_PREFIXES),
  core: toSets(CORE_WORDS),
  functionWords: toSets(FUNCTION_WORDS),
  weakFunctionWords: toSets(WEAK_FUNCTION_WORDS),
  suffixes: new Map(Object.entries(SUFFIXES).map(([language, text]) => [language, [...toSet(text)].sort((a, b) => b.length - a.length)])),
};
