/*
 * Shows a text with one or two characters blanked and a set of options, one of which holds what is
 * missing. StartInit turns the chosen skin and difficulty into a character pool, an option count
 * and a tile size, then deals through LoadItem and TextSet or, for sums, TextSetNumber. Each deal
 * shuffles the tile objects, writes and blanks the text, then builds the options from the blanked
 * labels kept in SaveGridText, so these steps can't change places. A right answer passed to
 * TextLineTrue starts TrueTextNext, which uncovers the text, waits for the sound and deals again
 * or reloads the scene.
 */
#include "games/textselect/TS_GameManager.h"

#include "games/textselect/TS_Item.h"
#include "platform/app/Application.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioSource.h"
#include "platform/sprite/Camera.h"
#include "platform/text/Utf16.h"
#include "platform/ui/GridLayoutGroup.h"

using platform::Application;
using platform::GameObject;
using platform::Ref;
using platform::Text;
using platform::Utf16;

// 2,304 distinct common characters.
const std::string TS_GameManager::HanZi =
    "玉正扑扒功扔去甘古节本术可丙左厉右石布龙平灭轧东卡北啊阿挨哎哀癌蔼艾爱隘氨俺按岸胺肮盎凹熬袄傲懊芭捌吧笆"
    "疤拔跋把坝霸爸柏百佰拜稗班搬般板版拌半办邦梆榜绑棒蚌傍谤胞褒剥雹堡饱抱报豹杯碑卑背贝倍备惫被苯笨绷甭蹦逼"
    "鼻鄙彼碧蔽毙毖庇痹敝必辟臂陛鞭编扁便卞辩辫标彪表憋别彬濒滨摈冰柄饼炳并菠播钵博勃铂伯帛脖膊泊捕卜补不步部"
    "擦猜材财睬采彩蔡参蚕惭灿苍仓藏操槽曹厕侧册层插叉茶碴搽岔差拆豺搀蝉谗缠产昌猖尝长偿厂敞唱超抄朝潮巢炒扯撤"
    "彻澈臣尘晨沉趁衬称橙成乘惩澄承逞秤痴持池弛驰齿尺赤斥炽冲崇宠酬踌稠筹绸瞅臭初橱躇锄滁楚础矗触处川椽传喘串"
    "窗床闯吹捶锤春醇唇纯蠢绰茨磁辞瓷词刺次聪囱匆丛粗醋促篡窜崔脆瘁淬村存磋撮措错搭答打大歹戴带代贷待怠耽丹郸"
    "掸旦但惮诞蛋当党荡刀蹈倒祷到稻道德得蹬灯等凳邓低迪敌狄翟嫡底地第弟递颠滇碘典垫电甸惦奠殿碉雕刁掉钓跌爹蝶"
    "谍叠盯叮顶锭定丢董懂栋恫冻兜斗陡逗痘督犊独堵赌杜肚渡妒短锻断堆兑对吨敦囤盾遁哆多垛朵跺剁堕蛾鹅额讹恶扼遏"
    "饿恩儿尔饵二发罚伐阀法藩帆樊钒繁烦返范犯泛坊方肪防仿访放非啡肥诽吠废费芬吩氛纷焚汾奋忿愤丰枫蜂锋风烽冯缝"
    "奉佛否敷孵扶辐氟符俘服涪袱弗抚俯釜脯府腐副覆复付阜腹富讣妇咐噶该改钙溉干柑肝赶秆赣冈钢肛纲港杠皋膏羔搞稿"
    "告歌戈鸽疙割葛蛤阁铬各给跟更庚埂耿工恭龚躬宫弓汞贡共勾苟狗构购辜咕箍沽姑鼓骨股故固雇瓜寡挂乖怪棺官观管罐"
    "灌贯广逛规硅归闺鬼诡桂跪贵辊滚锅国果过骸孩氦害骇憨邯含寒"
    "函罕撼捍憾焊汗夯航壕豪毫好号浩喝菏核和合盒阂河赫鹤贺黑很狠哼横衡轰哄虹洪宏红侯猴厚后呼忽壶葫蝴狐湖虎唬互"
    "户花华滑画化话徊淮坏环还缓患痪豢涣幻荒黄磺簧凰惶晃恍谎挥徽恢回毁慧惠晦秽烩汇诲荤昏魂浑豁伙火或霍货击基机"
    "稽箕肌迹激鸡绩缉极辑籍及疾汲嫉级几己蓟冀伎祭悸寄寂记忌际继纪枷佳家荚贾甲假价架嫁歼坚笺间兼艰奸茧柬碱拣捡"
    "俭减荐鉴贱见箭健舰饯溅涧僵姜浆蒋桨讲酱降椒焦胶郊浇娇搅铰侥狡角缴剿教轿较窖接皆街截劫杰睫竭结姐戒芥界介诫"
    "届筋金今襟锦仅进靳禁烬浸劲兢茎晶京惊粳井景静境镜痉靖竞炯窘究玖韭灸九厩旧臼咎疚鞠狙居驹局咀举聚拒巨距踞俱"
    "惧炬捐娟倦卷绢攫掘倔觉诀绝菌军君俊竣郡喀咖开楷凯刊勘坎看康糠抗亢考烤靠苛棵磕科咳渴刻客肯垦恳吭恐孔抠扣寇"
    "哭窟酷裤夸挎胯块侩宽款筐框矿旷况盔窥葵魁馈愧坤捆困扩廓垃喇蜡辣莱来蓝栏拦阑兰谰览懒烂琅榔廊朗浪劳老佬酪烙"
    "勒雷镭磊儡垒肋泪棱冷厘犁篱狸漓李里礼荔吏丽励历傈例痢粒沥力哩俩莲镰廉涟帘脸恋炼粮梁粱两量晾谅撩僚燎寥潦撂"
    "镣料裂烈猎林磷临邻淋赁吝玲零龄伶凌灵岭领令琉榴馏刘瘤柳聋咙窿隆拢楼娄篓陋芦颅炉掳虏麓碌路赂潞录陆驴铝侣履"
    "缕虑律率绿挛孪卵掠略轮仑沦论螺罗锣箩裸洛骆妈玛码马嘛吗买麦迈瞒馒满曼慢谩茫盲忙莽茅毛矛卯冒帽贸玫枚酶煤没"
    "媒镁美寐妹门们萌檬锰猛孟眯靡迷谜米觅泌密棉眠冕免娩面苗瞄秒渺妙民抿敏闽明鸣铭命摸摹模磨摩抹莫墨沫漠陌牟某"
    "牡姆母暮募慕目牧穆哪呐那纳氖奶奈南难挠脑闹淖馁嫩能霓泥尼"
    "你腻逆蔫拈碾捻念酿尿捏孽镊镍您狞凝拧泞扭纽脓农奴努女虐疟懦糯哦鸥殴呕沤啪爬怕琶排牌湃潘盘盼判叛庞耪胖咆炮"
    "袍泡呸培赔陪佩喷盆抨澎彭棚硼膨鹏捧坯霹批劈毗啤疲匹痞屁譬偏骗飘瓢撇瞥频品聘坪苹凭评屏泼婆破迫剖铺莆葡蒲朴"
    "圃浦曝瀑欺戚妻凄柒沏棋奇畦脐齐祈骑起乞启契器气弃泣讫恰牵扦铅迁签谦黔钱前潜浅堑嵌歉呛腔墙强抢锹敲桥乔侨鞘"
    "翘峭窍茄且窃钦亲琴勤擒寝沁轻倾卿擎氰情请庆穷丘邱求酋泅区曲躯驱渠娶趣圈权泉全拳券劝炔瘸鹊确雀群燃冉瓤攘嚷"
    "饶绕惹壬仁忍任认妊仍日茸荣融溶容冗柔肉蠕孺如乳入褥阮瑞锐润若撒萨腮塞三叁散嗓丧骚扫瑟涩森莎杀刹纱啥煞晒珊"
    "杉删煽闪擅赡善扇缮伤赏晌尚裳捎烧芍韶哨邵奢蛇舌赦摄慑社设申伸身娠神沈婶甚慎声生牲绳省剩圣师狮湿诗虱十时食"
    "蚀识矢使驶式示世柿拭逝势嗜适仕释氏市室试收首守授受瘦蔬梳殊输舒淑书赎熟暑曙蜀鼠属树戍竖庶数恕耍摔甩栓拴双"
    "谁水税瞬顺说硕烁撕嘶私丝死寺四伺饲巳耸颂送讼搜艘嗽酥俗速粟塑宿诉酸算虽随髓碎穗隧祟损笋梭缩琐锁塌他她獭挞"
    "踏胎抬泰酞态坍摊瘫坛檀潭谈坦袒碳叹汤塘堂膛唐倘淌趟掏涛绦桃逃陶套特腾誊梯踢锑题啼体嚏涕剃天填田恬腆挑迢眺"
    "贴帖厅烃廷停庭艇通酮瞳铜童桶筒痛偷头凸秃图途涂土吐湍推颓蜕退吞臀托脱陀驮椭拓唾哇洼娃袜外豌湾玩丸完碗晚惋"
    "宛万汪王枉往旺忘妄巍危韦桅唯惟潍苇萎伟伪纬蔚味胃魏位谓慰卫温蚊闻吻稳问翁瓮蜗窝我卧沃巫钨乌诬无芜吾毋武捂"
    "舞伍坞戊晤勿务误熙析硒晰嘻锡稀息悉膝惜烯溪犀袭席媳铣洗隙"
    "戏瞎匣霞暇侠狭厦吓掀先仙纤贤衔闲弦嫌险献县馅宪陷线相镶箱襄乡祥详响项巷像向萧霄削嚣消宵晓孝校啸笑楔歇蝎协"
    "携邪胁写械蟹泄泻屑薪锌辛新心衅星猩兴刑形邢醒杏性兄胸匈雄休修朽锈秀绣墟需嘘须许酗叙序恤絮绪续喧悬旋选眩绚"
    "薛穴雪勋熏旬寻驯殉训讯迅押鸦呀芽牙崖衙雅亚讶咽烟淹严蜒岩言颜炎奄掩衍艳堰厌雁唁焰宴验央鸯杨佯疡洋氧仰养漾"
    "邀妖瑶尧窑谣咬药要椰耶爷冶也掖叶曳夜一壹揖依伊颐遗移胰疑宜彝椅倚乙矣艺易邑亿役逸疫亦意忆义溢议谊异翼绎荫"
    "因音姻吟淫饮尹隐英樱鹰应莹营荧迎盈影硬哟拥臃痈雍蛹咏涌恿勇幽悠忧由铀犹游酉友釉诱幼淤于榆愚舆俞逾愉渔隅娱"
    "与屿宇羽域郁吁喻御愈狱誉浴裕豫驭渊元垣原援园圆猿缘苑愿院约越钥岳月阅耘郧陨允蕴晕韵匝砸栽灾宰再咱攒赞脏葬"
    "糟藻枣澡蚤噪皂灶责则泽怎憎曾扎喳札闸眨榨乍炸摘宅窄寨毡詹沾盏辗展蘸占站湛樟彰漳掌涨丈账仗瘴招昭沼照罩肇召"
    "折蛰辙锗这浙斟甄砧贞侦枕诊震镇蒸挣征争怔拯帧症证芝支蜘知脂之织直殖执侄址止只旨志掷至置峙制秩质炙滞治中忠"
    "钟终肿重众周州诌粥肘咒皱昼珠株朱诸诛竹煮拄嘱主柱蛀贮筑注祝抓拽专转撰篆庄装撞状椎追坠缀准捉卓琢茁啄灼浊咨"
    "姿滋孜仔籽子自字棕踪综纵邹奏租足族祖阻钻纂醉罪尊昨柞做坐翻警攀蹲颤瓣爆疆";
// The order of the letters has no effect, since Draw picks by random index.
const std::string TS_GameManager::ZiMu = "qwertyuiopasdfghjklzxcvbnm";
// 14 UTF-16 units. × and ÷ take two bytes each in UTF-8, which is why a pool is converted to
// UTF-16 before a character is drawn by index.
const std::string TS_GameManager::ShuZi = "+-×÷1234567890";

namespace {

// The label of a character tile: the text on the tile's first child's first child.
Text* TileLabel(GameObject* tile) {
    // Both levels are checked, so a tile without a label gives null and SetFristListObj passes
    // over it.
    if (!tile || tile->childCount() == 0) return nullptr;
    GameObject* first = tile->GetChild(0);
    if (first->childCount() == 0) return nullptr;
    return first->GetChild(0)->GetComponent<Text>();
}

// Used on the option buttons, where child 0 shows the letter and child 1 the answer text. Null
// when the object has too few children.
Text* ChildText(GameObject* object, size_t child) {
    if (!object || object->childCount() <= child) return nullptr;
    return object->GetChild(child)->GetComponent<Text>();
}

// One code unit of a pool, drawn uniformly.
std::string Draw(const std::u16string& pool) {
    if (pool.empty()) return {};
    // The upper bound is excluded, so the index stays inside the pool.
    int at = Application::RandomRange(0, static_cast<int>(pool.size()));
    return Utf16::ToUtf8(pool.substr(static_cast<size_t>(at), 1));
}

// The origin stands in when there is no main camera.
platform::Vector3 CameraPosition() {
    if (platform::Camera* camera = platform::Camera::main()) return camera->transform()->position();
    return {};
}

}  // namespace

const TrainingSceneShell& TS_GameManager::Shell() {
    // Built once, on the first call. The key order matters: Setting(0) is the skin and Setting(1)
    // the difficulty, as Start and StartInit use them.
    static const TrainingSceneShell shell({.scene = "TextSelect",
                                           .keys = {kSkinKey, kDifficultyKey},
                                           .startFlag = &_isMain,
                                           .sound = TrainingSceneShell::SoundToggle::SoundWhenOn});
    return shell;
}

void TS_GameManager::BackNative() {
    Shell().Leave();
}

void TS_GameManager::MainScene(bool isMain) {
    Shell().Reload(isMain);
}

void TS_GameManager::ToggleMusic(bool t) {
    Shell().ApplySoundToggle(t);
}

void TS_GameManager::Start() {
    if (Dropdown_Word) Dropdown_Word->SetValueWithoutNotify(Shell().Setting(0));
    if (Dropdown_Level) Dropdown_Level->SetValueWithoutNotify(Shell().Setting(1));
    // Last, because StartInit reads the dropdown values restored above.
    if (Shell().StartsAtOnce()) StartInit();
}

TL_Item::Difficulty* TS_GameManager::Difficulty() const {
    // skin and diff are 0 before a start, which could match a real entry; _started keeps that from
    // passing for a choice.
    return _started && tL_Item ? tL_Item->Find(skin, diff) : nullptr;
}

void TS_GameManager::StartInit() {
    if (StartPanel) StartPanel->SetActive(false);
    skin = Dropdown_Word ? Dropdown_Word->value : 0;
    diff = Dropdown_Level ? Dropdown_Level->value : 0;
    Shell().StoreSetting(0, skin);
    Shell().StoreSetting(1, diff);
    // LoadItem goes through Difficulty(), which stays null until this is set, so it has to come
    // before the deal.
    _started = true;

    if (tL_Item && title) {
        if (TL_Item::Difficulty* level = tL_Item->Find(skin, diff))
            title->text = tL_Item->Skin[static_cast<size_t>(skin)].name + "~" + level->name;
    }
    float tile = 120;
    // More options come with smaller text tiles: 2 options at 120, 3 at 100, and 4 at 80 for
    // difficulty 2 and above.
    switch (diff) {
        case 0:
            SeceteCount = 2, tile = 120;
            break;
        case 1:
            SeceteCount = 3, tile = 100;
            break;
        default:
            SeceteCount = 4, tile = 80;
            break;
    }
    if (!GridObjs.empty() && GridObjs[0]) {
        if (auto* grid = GridObjs[0]->GetComponent<platform::GridLayoutGroup>()) {
            grid->cellSize = {tile, tile};
            grid->constraintCount = 1;
        }
    }

    // The pool is assigned before each deal because SetSceondListObj draws the wrong options from
    // it. A skin other than 0, 1 or 2 deals nothing.
    if (skin == 2) {
        DiSanZhe = ShuZi;
        if (auto sxc = GetShuXueJieDuan()) TextSetNumber(*sxc);
    } else if (skin == 1) {
        DiSanZhe = ZiMu;
        LoadItem();
    } else if (skin == 0) {
        DiSanZhe = HanZi;
        LoadItem();
    }
}

void TS_GameManager::LoadItem() {
    TL_Item::Difficulty* level = Difficulty();
    if (!level) return;
    // Reorders the list inside the asset. This runs once per start, and TrueTextNext follows the
    // same order by index, so no entry comes up twice before the list ends.
    ShuXueJieDuan::Outoforder(level->item);
    if (static_cast<size_t>(index) >= level->item.size()) return;
    // Copied rather than referenced, since SetConText writes to the provenance of Item.
    Item = level->item[static_cast<size_t>(index)];
    TextSet(Item.name);
}

void TS_GameManager::TextSet(const std::string& name) {
    SetSiblingIndex();
    SetFristListObj(name);
    SetSceondListObj();
    SetConText();
    // Set last, when text and options are complete; TextLineTrue clears it on a right answer.
    IsOnCilk = true;
}

// Item is left alone here: a sum is judged by the flag on the chosen option, not by comparing
// texts.
void TS_GameManager::TextSetNumber(const ShuXueClass& sxc) {
    SetSiblingIndex();
    SetFristListObj(sxc.name);
    SetSceondListObj();
    if (connet) connet->text = sxc.connet;
    // The generated hint would give the answer away next to the blanks: this game does not show it.
    if (provenance) provenance->text.clear();
    if (count) count->text = "第" + std::to_string(index + 1) + "关/无限关";
    IsOnCilk = true;
}

// Moves the tile and option objects to random places among their siblings. It has to run before
// the labels are written: those are filled in sibling order, so the text still reads correctly and
// the letters still run from A:, whereas a later shuffle would scramble both.
void TS_GameManager::SetSiblingIndex() {
    for (size_t g = 0; g < 2 && g < GridObjs.size(); ++g) {
        GameObject* grid = GridObjs[g].Get();
        if (!grid) continue;
        for (size_t i = 0; i < grid->childCount(); ++i) {
            int to = Application::RandomRange(0, static_cast<int>(grid->childCount()));
            // Child i is looked up anew after each move, so one object can move twice and another
            // not at all: in p, q, r, sending p to place 2 gives q, r, p, and the next step picks
            // r.
            grid->GetChild(i)->SetSiblingIndex(static_cast<size_t>(to));
        }
    }
}

void TS_GameManager::SetFristListObj(const std::string& name) {
    SaveGridText.clear();
    std::u16string text = Utf16::FromUtf8(name);
    const int length = static_cast<int>(text.size());
    // -1 matches no tile, so at difficulties other than 2 the unused b blanks nothing.
    int a = -1, b = -1;
    if (diff == 2) {
        // One blank falls in the first four characters and the other after them, so they can't
        // coincide: a text of 8 gives a from 0 to 3 and b from 4 to 7. The second range needs a
        // text longer than 4.
        a = Application::RandomRange(0, 4);
        b = Application::RandomRange(4, length);
    } else {
        a = Application::RandomRange(0, length);
    }
    GameObject* row = GridObjs.empty() ? nullptr : GridObjs[0].Get();
    if (!row) return;
    for (size_t i = 0; i < row->childCount(); ++i) {
        GameObject* tile = row->GetChild(i);
        if (static_cast<int>(i) >= length) {
            // Tiles beyond the text are hidden, not removed, and the next longer text switches
            // them on again.
            tile->SetActive(false);
            continue;
        }
        tile->SetActive(true);
        Text* label = TileLabel(tile);
        if (!label) continue;
        label->text = Utf16::ToUtf8(text.substr(i, 1));
        label->SetEnabled(true);
        // The row is walked from left to right, so the labels are saved in text order, which the
        // right option relies on.
        if (static_cast<int>(i) == a || static_cast<int>(i) == b) SaveGridText.emplace_back(label);
    }
    // A blank is a disabled label that keeps its character. SetSceondListObj reads the answer from
    // it, and TrueTextNext reveals it just by enabling the label.
    for (auto& label : SaveGridText)
        if (label) label->SetEnabled(false);
}

void TS_GameManager::SetSceondListObj() {
    static const char* const kLetters[] = {"A:", "B:", "C:", "D:"};
    // Drawn among the options that will be shown, so the right one never lands on a hidden button.
    int right = Application::RandomRange(0, SeceteCount);
    GameObject* options = GridObjs.size() > 1 ? GridObjs[1].Get() : nullptr;
    if (!options) return;
    std::u16string pool = Utf16::FromUtf8(DiSanZhe);
    std::string rightText;
    if (!SaveGridText.empty() && SaveGridText[0]) rightText = SaveGridText[0]->text;
    // Two blanks are joined by two spaces, as in "3  +". The wrong options below use the same
    // form, or the comparison with rightText would never find a match.
    if (SaveGridText.size() > 1 && SaveGridText[1]) rightText += "  " + SaveGridText[1]->text;
    for (size_t i = 0; i < options->childCount(); ++i) {
        GameObject* option = options->GetChild(i);
        if (static_cast<int>(i) >= SeceteCount) {
            option->SetActive(false);
            continue;
        }
        option->SetActive(true);
        // The letter follows the position in the row, not the button object, which SetSiblingIndex
        // may have moved.
        if (Text* letter = ChildText(option, 0)) letter->text = i < 4 ? kLetters[i] : "";
        Text* text = ChildText(option, 1);
        auto* item = option->GetComponent<TS_Item>();
        std::string shown;
        if (static_cast<int>(i) == right) {
            if (item) item->IsAsner = true;
            shown = rightText;
        } else {
            // The buttons are reused for each puzzle, so the flag is cleared as well as set; a
            // leftover true would make a second option count as right.
            if (item) item->IsAsner = false;
            // A wrong option that reads exactly like the right one would be judged wrong although the child
            // chose the right characters: draw again (the small digit pool of the sums makes it common).
            for (int tries = 0; tries < 64; ++tries) {
                shown = Draw(pool);
                if (diff == 2) shown += "  " + Draw(pool);
                if (shown != rightText) break;
            }
        }
        if (text) text->text = shown;
    }
}

void TS_GameManager::SetConText() {
    std::string explanationPrefix, sourcePrefix;
    if (skin == 0) {
        explanationPrefix = "解释：";
        sourcePrefix = "出处：";
    } else if (skin == 1) {
        // For skin 1 the source line is the text itself, replacing whatever the entry holds in
        // this copy.
        Item.provenance = Item.name;
        explanationPrefix = "翻译：";
        sourcePrefix = "原文：";
    }
    // The prefix appears only with a text behind it, so an empty field leaves the line blank.
    if (connet) connet->text = Item.connet.empty() ? "" : explanationPrefix + Item.connet;
    if (provenance) provenance->text = Item.provenance.empty() ? "" : sourcePrefix + Item.provenance;
    TL_Item::Difficulty* level = Difficulty();
    size_t total = level ? level->item.size() : 0;
    // index starts at 0, so the player sees one more: index 4 of 30 reads "第5关/总30关".
    if (count) count->text = "第" + std::to_string(index + 1) + "关/总" + std::to_string(total) + "关";
}

void TS_GameManager::TextLineTrue(bool IsAsner) {
    if (IsAsner) {
        IsOnCilk = false;
        // Stays 0 when no clip is played, and the next text then follows without a pause for
        // sound.
        float length = 0;
        if (ACs.size() >= 2) {
            auto& clip =
                ACs[static_cast<size_t>(Application::RandomRange(0, static_cast<int>(ACs.size()) - 1))];
            if (clip) {
                platform::AudioSource::PlayClipAtPoint(clip, CameraPosition());
                length = platform::AudioEngine::ClipLength(clip);
            }
        }
        StartCoroutine(TrueTextNext(length), "TS_GameManager.TrueTextNext");
        return;
    }
    // A wrong choice changes nothing but the sound: the blanks, the options and IsOnCilk stay as
    // they are, so the child can choose again.
    if (!ACs.empty() && ACs.back()) platform::AudioSource::PlayClipAtPoint(ACs.back(), CameraPosition());
}

platform::Coroutine TS_GameManager::TrueTextNext(float time) {
    // Uncovers the blanks before the wait, so the complete text is on screen while the sound
    // plays.
    for (auto& label : SaveGridText)
        if (label) label->SetEnabled(true);
    SaveGridText.clear();
    // A named awaitable: g++ 12 destroys a temporary one in a co_await expression twice.
    platform::WaitForSeconds wait{time};
    co_await wait;
    ++index;
    if (skin == 2) {
        // TextSetNumber sets IsOnCilk again, as TextSet does below. Sums have no last puzzle, so
        // this branch never reloads.
        if (auto sxc = GetShuXueJieDuan()) TextSetNumber(*sxc);
        co_return;
    }
    TL_Item::Difficulty* level = Difficulty();
    if (level && static_cast<size_t>(index) < level->item.size()) {
        Item = level->item[static_cast<size_t>(index)];
        TextSet(Item.name);
    } else {
        // Reached when index has passed the last entry, or when there is no puzzle list.
        Shell().Reload();
    }
}

TERVANE_COMPONENT(TS_GameManager);
