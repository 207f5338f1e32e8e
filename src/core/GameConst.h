/*
 * Gathers fixed values only, with no state and no functions. The strings fall into two kinds with
 * different rules: those starting with MyUser are storage keys, so changing the text of one leaves
 * whatever was saved under the old text out of reach, while the rest are Chinese wording for
 * people to read.
 */
#pragma once
// Constants shared by every screen: the stored-preference keys of the user, the shared message texts and
// the length of the SMS-code countdown.
#include <string>

class GameConst {
  public:
    // Seconds the SMS-code button stays locked after a code was requested.
    static constexpr int I_Code = 60;
    // The main course's folder, in the package paths and on the content server.
    static inline const std::string ProjectName = "Tervane";

    // Stored-preference keys.
    static inline const std::string MyUserInfoGameStatic = "MyUserInfoGameStatic";
    // Each key repeats its constant's own name. The texts must stay distinct, or two preferences
    // would overwrite each other.
    static inline const std::string MyUserStatement = "MyUserStatement";
    static inline const std::string MyUserAmblyopiaSelection = "MyUserAmblyopiaSelection";
    static inline const std::string MyUserInfoNickName = "MyUserInfoNickName";
    static inline const std::string MyUserInfoHeadSprite = "MyUserInfoHeadSprite";

    // Message texts (toasts, labels and log prefixes).
    static inline const std::string Login_Phone = "检测手机号为空！";
    static inline const std::string Login_Agreement = "请阅读并同意《用户协议》和《隐私政策》";
    static inline const std::string Login_Code = "检测验证码为空！";
    static inline const std::string Login_Password = "检测密码为空！";
    static inline const std::string Login_PasswordFalse = "检测密码不一致！";
    static inline const std::string Login_PasswordSuccess = "账号密码修改成功！";
    static inline const std::string Login_GetCode = "获取验证码";
    static inline const std::string Home_DontKnow = "我不知道";
    static inline const std::string Home_UnknownType = "请选择您的斜视情况！";
    // The three titles and the three texts below share the numbers 1 to 3, so a change of order
    // has to be made in both groups.
    static inline const std::string Home_TrainGame1 = "敏锐度训练";
    static inline const std::string Home_TrainGame2 = "选择填空";
    static inline const std::string Home_TrainGame3 = "飞机大战";
    static inline const std::string Home_TrainText1 =
        "在不同色彩的干扰下，大脑对被抑制的神经反应或行为进行释放，使抑制神经恢复原有活动。";
    // Asks for red-green glasses, whereas the third text asks for red-blue ones; mixing them up
    // would put the wrong glasses on the user.
    static inline const std::string Home_TrainText2 =
        "请佩戴好红绿眼镜，通过双眼看到略有差异的图像，锻炼双眼快速捕捉图标的能力，改善视觉质量。";
    // Two adjacent literals that join into one string, so the sentence runs on with no break at
    // the split.
    static inline const std::string Home_TrainText3 =
        "请佩戴好红蓝眼镜，通过双眼观察随机出现的图标，锻炼大脑对着两个图像进行融合，产生单一视觉感受，改善双"
        "眼融合功能。";
    // The line feed makes this a two-line text, as in the one below.
    static inline const std::string Home_TrialClass1 = "如若免费领取失败\n联系我的客服帮助";
    static inline const std::string Home_TrialClass4 = "如若添加老师失败\n截图扫描添加微信";
    static inline const std::string Home_ReportNull = "检测举报留言内容为空！";
    static inline const std::string Home_NickName = "检测设置昵称内容为空！";
    static inline const std::string Home_NickNameSuccess = "修改昵称内容成功！";
    static inline const std::string Home_HeadSpriteSuccess = "头像修改成功！";
    static inline const std::string Home_ReportSuccess = "举报留言成功！";
    static inline const std::string Home_UserWriteOffSuccess = "你的账户注销成功！";
    static inline const std::string Home_UserVisionLabelsSuccess = "上传斜视情况成功！";
    // This prefix and the five after it end in a colon, so details can be appended directly.
    static inline const std::string WebInProgress = "请求进行中:";
    static inline const std::string WebSuccess = "请求成功:";
    static inline const std::string WebConnectionError = "请求无法连接或无法建立安全通道:";
    static inline const std::string WebProtocolError = "收到连接协议定义的错误:";
    static inline const std::string WebDataProcessingError = "处理接收到的数据损坏或格式不正确:";
    static inline const std::string WebNull = "未知请求状态:";
};
